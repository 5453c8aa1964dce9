// The driver's object for one open index tag: one tag of an MDX file or the single tree of an
// NDX file. It keeps the tag header image, the node layout of its format and the tag's key
// (tag_key.h), and offers the B-tree operations through its 27-slot operation table. Tags are
// shared through the object registry (class 0xABCB) under the index path, plus "!" and the tag
// name for MDX tags.
//
// Positioning (GoFirst, GoLast, Seek, Skip, LoadRoot) runs without the file lock while other
// programs may share the file: a tag changed underneath (its update counter, or a sign such as
// a node that no longer fits its parent) makes the operation start again under the lock.
// Changes (InsertKey, DeleteKey) run between BeginUpdate and EndUpdate, which is the caller's
// duty. A TagPath belongs to the caller; between operations it names pages and entries, never
// pinned blocks, so a path may go stale when the tree changes and is then sought again.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/field_desc.h"
#include "abi/index_keys.h"
#include "abi/result_codes.h"
#include "storage/index/mdx_format.h"
#include "storage/index/tag_key.h"

struct IndexFile;
struct IndexTag;

// Levels a path can hold: enough for 100-byte keys in 512-byte nodes at any size of file.
constexpr uint16_t kMaxTagDepth = 32;
// Path entries outside the keys.
constexpr int16_t kEntryBeforeFirst = -1;
constexpr int16_t kEntryAfterLast = -2;

struct TagPath {
  int16_t entry;          // current entry in the leaf (1..n), or kEntryBeforeFirst / kEntryAfterLast
  uint32_t recordNumber;  // of the current entry
  uint8_t* key;           // the caller's buffer of the tag's key length: the current key
  uint16_t depth;         // levels in use; level 1 (index 0) is the root
  uint32_t page[kMaxTagDepth];
  uint16_t handle[kMaxTagDepth];  // 0 between operations
  uint16_t index[kMaxTagDepth];   // entry chosen at that level (1..n + 1 in interior nodes)
};

// Seek modes.
constexpr uint16_t kSeekFirstEqual = 0;  // the first entry not below the key
constexpr uint16_t kSeekExact = 1;       // the entry of the key and record number
constexpr uint16_t kSeekAfterEqual = 2;  // the entry after the last one equal to the key
constexpr uint16_t kSeekInsertion = 3;   // where the key and record number belong

struct SearchRequest {
  const uint8_t* key;
  uint16_t length;        // bytes compared: the key length, or fewer for a partial character key
  uint32_t langDriver;    // for collated seeks
  uint32_t recordNumber;  // modes 1 and 3
  uint16_t mode;
  uint16_t collate;  // character keys compared with the engine's collation service
};

struct NodeLayout {
  uint16_t keyOffset;     // in an entry: MDX 4, NDX 8
  uint16_t childOffset;   // 0
  uint16_t recordOffset;  // MDX 0, NDX 4
  uint16_t firstEntry;    // in a node: MDX 8, NDX 4
  uint16_t blockSize;
  uint16_t pagesPerBlock;
  uint16_t splitPercent;  // 66 unless set
  uint16_t keyLength;
  uint16_t entrySize;
  uint16_t maxKeys;
};

struct TagOps {
  Result (*BuildKey)(IndexTag*, const uint8_t* record, uint32_t recordNumber, uint8_t* key, uint16_t* inFor);  // 0
  Result (*GetKeyObjects)(IndexTag*, KeyBuilder** key, KeyBuilder** forCondition);                             // 1
  Result (*FillLowKey)(IndexTag*, uint8_t* key, uint16_t length);                                              // 2
  Result (*FillHighKey)(IndexTag*, uint8_t* key, uint16_t length);                                             // 3
  Result (*FlushTag)(IndexTag*);                                                                               // 4
  Result (*NoOperation)(IndexTag*);                                                                            // 5
  Result (*SetRebuildFlag)(IndexTag*, uint16_t value, uint16_t fileFlag);                                      // 6
  Result (*KeepIndexFile)(IndexTag*);                                                                          // 7
  Result (*SetHints)(IndexTag*, uint16_t readAhead, uint16_t writeBehind);                                     // 8
  Result (*SetSplitPercent)(IndexTag*, uint16_t percent);                                                      // 9
  Result (*NotSupported)(IndexTag*);                                                                           // 10
  Result (*BeginUpdate)(IndexTag*);                                                                            // 11
  Result (*EndUpdate)(IndexTag*);                                                                              // 12
  Result (*CloseTag)(IndexTag*);                                                                               // 13
  Result (*GetUseCount)(IndexTag*, uint16_t* count);                                                           // 14
  Result (*GoFirst)(IndexTag*, TagPath* path);                                                                 // 15
  Result (*GoLast)(IndexTag*, TagPath* path);                                                                  // 16
  Result (*Skip)(IndexTag*, TagPath* path, int32_t count, int32_t* moved);                                     // 17
  Result (*Seek)(IndexTag*, TagPath* path, const SearchRequest* request, uint16_t* exact);                     // 18
  Result (*Empty19)(IndexTag*);                                                              // 19: null
  Result (*InsertKey)(IndexTag*, TagPath* path, const uint8_t* key, uint32_t recordNumber);  // 20
  Result (*DeleteKey)(IndexTag*, TagPath* path);                                             // 21
  Result (*LoadRoot)(IndexTag*, TagPath* path);                                              // 22
  Result (*AppendSorted)(IndexTag*, TagPath* path, const uint8_t* entries, uint32_t* count,
                         const uint8_t* const* pointers);  // 23
  Result (*GetKeyLayout)(IndexTag*, uint16_t* keyLength, uint16_t* entrySize, uint16_t* keyOffset,
                         uint16_t* recordOffset);                              // 24
  Result (*ReadUpdateCounter)(IndexTag*, uint8_t* counter);                    // 25
  Result (*RenameTag)(IndexTag*, const char* newPath, uint16_t deleteTarget);  // 26
};
static_assert(sizeof(TagOps) == 27 * sizeof(void*));

extern const TagOps kTagOps;

struct IndexTag {
  const TagOps* ops;
  uint8_t desc[kIndexDescSize];
  uint16_t changeCounter;   // raised by the orders at every key change
  uint16_t noCounterCheck;  // set by the owner: positioning skips the update-counter check
  KeyOrder order;           // the key comparison and the fill characters
  char registryKey[kMaxPath + 1 + 12];
  uint8_t isMdx;
  NodeLayout layout;
  uint32_t headerPage;  // MDX: the tag header's page; NDX: 0
  uint8_t headerDirty;
  uint8_t header[mdx::kTagHeaderSize];  // MDX tag header, or the NDX header in its first 244 bytes
  uint16_t modified;                    // keys changed since the last flush
  IndexFile* file;
  uint16_t useCount;
  TagKey key;  // key builder and FOR condition
  char tagName[mdx::kEntryNameSize + 1];
  uint8_t languageId;        // the table's, for the checks of a reopen
  uint16_t keysFlagWritten;  // the first insertion through this object set the keys flag
};

struct TagOpenRequest {
  const char* indexPath;  // full path
  const char* tagName;    // an MDX tag, or null for every tag of the file
  bool temporary;
  uint16_t readOnlyRequest;  // 1: read-only access is acceptable
  uint16_t shareMode;        // 1 exclusive, else shared
  const FieldDesc* fields;   // the table's native descriptors
  uint16_t fieldCount;
  uint32_t languageDriver;   // the table's, 0 for none
  uint8_t languageId;        // the table's language driver id byte, 0 for none
  const uint16_t* tableKey;  // null for a plain table
  ExpressionKeyService expressionService;
};

// Opens the named tag, or every tag of the file (capacity kMaxTags is always enough). A tag
// already open is shared. ErrIndexNotFound when the tag is not in the file; ErrHeaderCorrupt
// for a tag header that does not hold together; ErrIndexVersion for a tag marked for rebuild;
// ErrIndexDamaged for another language driver; the key's codes (tag_key.h). A failure closes
// what the call opened.
Result OpenTags(const TagOpenRequest& request, IndexTag** tags, uint16_t capacity, uint16_t* count);

// The layouts of the two formats for a tag.
NodeLayout MdxLayout(uint16_t blockSize, uint16_t pagesPerBlock, uint16_t keyLength, uint16_t entrySize,
                     uint16_t maxKeys);
NodeLayout NdxLayout(uint16_t keyLength, uint16_t entrySize, uint16_t maxKeys);
