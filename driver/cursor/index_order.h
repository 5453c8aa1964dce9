// An index order: one open index tag (an MDX tag or an NDX file) seen through one table cursor,
// in the cursor's list of orders. The order owns its use of the tag, its own tag path (its
// position in key order, on a key, on a crack between keys, or before the first or after the
// last key), an optional key range, and the keys of a record change in progress; its operation
// table is its own copy of the 51-slot OrderOps. It walks, seeks and counts the table in key
// order through the cursor's reads, keeps its tag up to date for the cursor's record changes,
// and notices through the tag's change counter when another cursor changed the tag.
//
// The cursor's record changes bracket their key maintenance:
// per order ComputeKey into oldKey/oldInFor, the new key into newKey/newInFor (BuildOrderKey),
// KeysEqual, and for a changed key BeginUpdate, changed = 1, ReplaceKey (or InsertKey for a new
// record), then EndUpdate once the record is written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/index_keys.h"
#include "abi/result_codes.h"
#include "expr/record_set.h"
#include "storage/index/index_tag.h"

struct IndexOrder;
struct TableCursor;

constexpr uint16_t kOrderBookmarkSize = 240;
// The buffer an order's tag name fits in (GetOrderNames).
constexpr size_t kOrderTagNameSize = mdx::kEntryNameSize + 1;

// The record number a seek past a key stands on: above every record.
constexpr uint32_t kRecordAfterAll = 1000000001;

struct OrderOps {
  Result (*GetOrderDesc)(IndexOrder*, uint8_t* desc);                             // 0
  Result (*GetOrderNames)(IndexOrder*, char* path, char* tag, uint16_t* id);      // 1
  Result (*GetKeyLayout)(IndexOrder*, uint16_t* keyLength, uint16_t* entrySize);  // 2
  Result (*GetBookmarkSize)(IndexOrder*, uint16_t* size);                         // 3
  Result (*ComputeKey)(IndexOrder*, const uint8_t* record, uint32_t recordNumber, uint8_t* key,
                       uint16_t* inFor);                                                                // 4
  Result (*InsertKey)(IndexOrder*, const uint8_t* record, uint32_t recordNumber, uint16_t keep);        // 5
  Result (*ReplaceKey)(IndexOrder*, uint32_t recordNumber, const void*, const void*, uint16_t keep);    // 6
  Result (*SetToKey)(IndexOrder*, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* key);  // 7
  Result (*SetToBegin)(IndexOrder*);                                                                    // 8
  Result (*SetToEnd)(IndexOrder*);                                                                      // 9
  Result (*GetPositionKey)(IndexOrder*, uint8_t* key, uint32_t* recordNumber);                          // 10
  Result (*SetToPositionKey)(IndexOrder*, const uint8_t* key, uint32_t recordNumber);                   // 11
  Result (*CompareWithKey)(IndexOrder*, const uint8_t* key, const uint8_t* other, uint16_t length,
                           int16_t* sign);                                                     // 12
  Result (*GetBookmark)(IndexOrder*, uint8_t* bookmark);                                       // 13
  Result (*SetToBookmark)(IndexOrder*, const uint8_t* bookmark);                               // 14
  Result (*CompareBookmarks)(IndexOrder*, const uint8_t* a, const uint8_t* b, int16_t* sign);  // 15
  Result (*GetNextRecord)(IndexOrder*, uint16_t lock, uint8_t* buffer, void* properties);      // 16
  Result (*GetPriorRecord)(IndexOrder*, uint16_t lock, uint8_t* buffer, void* properties);     // 17
  Result (*GetRecord)(IndexOrder*, uint16_t lock, uint8_t* buffer, void* properties);          // 18
  Result (*GetRelativeRecord)(IndexOrder*, int32_t offset, uint16_t lock, uint8_t* buffer, void* properties,
                              int32_t* moved);                                                              // 19
  Result (*MoveRelative)(IndexOrder*, int16_t count, int16_t* moved);                                       // 20
  Result (*MatchesName)(IndexOrder*, uint16_t unused, const char* path, const char* tag, uint16_t* match);  // 21
  Result (*SetPendingStatus)(IndexOrder*, uint16_t status);                                                 // 22
  Result (*GetTagUseCount)(IndexOrder*, uint16_t* count);                                                   // 23
  Result (*FlushTag)(IndexOrder*);                                                                          // 24
  Result (*NoOperation)(IndexOrder*);                                                                       // 25
  Result (*BeginUpdate)(IndexOrder*);                                                                       // 26
  Result (*EndUpdate)(IndexOrder*);                                                                         // 27
  Result (*Close)(IndexOrder*);                                                                             // 28
  Result (*SetHints)(IndexOrder*, uint16_t readAhead, uint16_t writeBehind);                                // 29
  Result (*SetSplitPercent)(IndexOrder*, uint16_t percent);                                                 // 30
  Result (*SetRange)(IndexOrder*, uint16_t keyGiven, uint16_t, uint16_t lowLength, const void* low,
                     uint16_t lowInclusive, uint16_t, uint16_t highLength, const void* high,
                     uint16_t highInclusive);                                                                    // 31
  Result (*CopyPosition)(IndexOrder*, IndexOrder* source);                                                       // 32
  Result (*ReadRecordBlock)(IndexOrder*, uint32_t* count, uint8_t* buffer, uint32_t, const uint32_t* list);      // 33
  Result (*SetSoftDelete)(IndexOrder*, uint16_t includeDeleted);                                                 // 34
  Result (*SetFilterState)(IndexOrder*, uint16_t state);                                                         // 35
  Result (*AppendSorted)(IndexOrder*, uint32_t* count, const uint8_t* entries, const uint8_t* const* pointers);  // 36
  Result (*GetKeyObjects)(IndexOrder*, KeyBuilder** key, KeyBuilder** forCondition);                             // 37
  Result (*FlushOrder)(IndexOrder*);                                                                             // 38
  Result (*SetRebuildFlag)(IndexOrder*, uint16_t value, uint16_t fileFlag);                                      // 39
  Result (*GetRecordForKey)(IndexOrder*, uint16_t keyGiven, uint16_t length, const void* key, uint8_t* buffer);  // 40
  Result (*KeysEqual)(IndexOrder*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                      uint16_t* equal);                  // 41
  Result (*DeleteRecord)(IndexOrder*, uint8_t* record);  // 42
  Result (*ModifyRecord)(IndexOrder*, const uint8_t* record, uint16_t keep, uint16_t releaseLock,
                         uint16_t* keyChanged);  // 43
  Result (*RecallRecord)(IndexOrder*);           // 44
  Result (*FillRangeBitmap)(IndexOrder*, uint16_t keyGiven, uint16_t, uint16_t lowLength, const void* low,
                            uint16_t lowInclusive, uint16_t, uint16_t highLength, const void* high,
                            uint16_t highInclusive, void* bitmap);                                               // 45
  Result (*InsertRecord)(IndexOrder*, uint16_t lockAfter, const uint8_t* record, uint16_t keep, uint16_t* one);  // 46
  Result (*SetOrderProp)(IndexOrder*, uint32_t id, uint16_t value);                                              // 47
  Result (*ReadUpdateCounter)(IndexOrder*, uint8_t* counter);                                                    // 48
  Result (*RenameOrder)(IndexOrder*, const char* newPath, uint16_t flag);                                        // 49
  Result (*CountRecords)(IndexOrder*, uint32_t* count);                                                          // 50
};
static_assert(sizeof(OrderOps) == 51 * sizeof(void*));

extern const OrderOps kOrderOpsTemplate;

// The path of an order: the tag's path, and the word that is 1 once the order is open.
struct OrderPath {
  TagPath tag;
  uint16_t word;
};

struct IndexOrder {
  const OrderOps* ops;  // &opsTable
  uint16_t changed;
  uint8_t oldKey[kMaxKeyLength];
  uint16_t oldInFor;
  uint8_t newKey[kMaxKeyLength];
  uint16_t newInFor;
  IndexOrder* next;
  IndexTag* tag;
  uint16_t rangeActive;
  uint16_t lowLength;
  uint16_t highLength;
  uint16_t lowInclusive;
  uint16_t noLowBound;
  uint8_t lowKey[kMaxKeyLength];
  uint16_t highInclusive;
  uint16_t noHighBound;
  uint8_t highKey[kMaxKeyLength];
  uint16_t filterState;
  uint16_t includeDeleted;
  uint16_t callbackFilterMode;
  TableCursor* cursor;
  uint32_t languageDriver;
  uint16_t tagChangeSnapshot;
  uint16_t pendingStatus;
  OrderPath path;
  OrderOps opsTable;
  // What a record set filled from this order's ranges watches (OrderVersion).
  WatchedObject versionWatch;
  uint8_t currentKey[1];  // the tag's key length bytes: the object is allocated with them
};

// How the cursor's table opens the tags of the index file at path: its fields, language driver,
// temporary flag, open and share modes, and the expression keys of the expression engine.
TagOpenRequest TagRequestFor(const TableCursor* c, const char* path);

// Opens every tag of the index file at path (a full path) as orders of the cursor, appended to
// its list in the file's tag order. ErrIndexNotFound for a null or empty path or a missing
// file, ErrIndexAlreadyOpen when an order of the cursor has that index path already, and the
// codes of the tag open. A failure leaves the list as it was.
Result OpenIndexOrders(TableCursor* c, const char* path);
// Opens one tag of the index file at path as an order appended to the cursor's list: the tag
// named (upper-cased with the table's language driver) of an MDX file, the tree of an NDX file
// (no name). ErrIndexNotFound for an MDX file without a tag name, ErrIndexAlreadyOpen when the
// cursor has an order of that tag, and the codes of OpenIndexOrders.
Result OpenIndexOrder(TableCursor* c, const char* path, const char* tag, IndexOrder** order);

// The version a record set filled from the order's ranges depends on: it moves with every key
// change through any order on the tag and, for a file other programs may share, with the tag's
// update counter in the file. A failure to read that counter counts as a change.
Result OrderVersion(IndexOrder* o, uint8_t* version);

// CursorOps slot 17: every tag of the index file at path as orders (OpenIndexOrders).
Result OpenIndex(TableCursor* c, const char* path, uint16_t unused1, uint16_t unused2);
// CursorOps slot 18: closes every order of the index file at path (the orders of a production
// index are only written back: they stay open as long as the cursor); ErrIndexNotFound when
// the cursor has none. Record sets that watched a closed order are rebuilt.
Result CloseIndex(TableCursor* c, const char* path, uint16_t unused);
