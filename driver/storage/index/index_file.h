// The driver's object for one open index file, MDX or NDX, shared by every tag opened from it:
// the file handle, the MDX header page, the registration with the engine's block cache, block
// allocation (the MDX free list) and the one-byte file lock that writers take. Nodes are
// handed out as pinned cache blocks; every page a caller names is checked against the file's
// geometry first. Open objects are registered under their path (class 0xABCC) and parked with
// the cache (class 0xDBAC) at their last close.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/result_codes.h"
#include "frame/parked_file.h"

struct IndexFile {
  // The block cache reads these four members (as a CacheClient).
  const CacheClientOps* ops;  // &opsTable
  uint32_t knownBlocks;       // block n covers headerBytes + (n - 1) x blockSize onwards
  uint16_t readAheadHint;
  uint16_t writeBehindHint;

  uint16_t fileHandle;
  uint16_t temporary;  // deleted at destruction; never written back or locked
  uint16_t unlocked;   // no other program can share the file: no file lock is taken
  uint16_t lockDepth;
  uint16_t enciphered;  // a table key was given: nodes and tag headers pass the cipher
  uint16_t tableKey[4];
  uint16_t headerDirty;
  uint8_t* header;    // the 512-byte MDX header image; null for NDX files
  uint16_t openMode;  // 16 exclusive, 64 shared
  uint16_t readOnly;
  uint16_t headerBytes;  // 2048 MDX, 512 NDX
  uint16_t headerPages;  // 4 MDX, 1 NDX
  uint32_t lastAllocatedPage;
  char path[kMaxPath + 1];  // normalised full path: the registry key and the name in reports
  uint8_t cacheKey;
  uint16_t pageSize;
  uint16_t blockSize;
  uint16_t blocksDirty;
  uint16_t failed;  // 0, or the code of a failed block transfer; block requests then fail
  uint16_t useCount;
  uint16_t tagCount;  // MDX: tags in use at open; NDX: 1
  CacheClientOps opsTable;

  CacheFileRecord cacheFile;
  uint16_t pagesPerBlock;
  uint16_t isMdx;
  // A block read came up short while the file was read without its lock: the running tag
  // operation starts again under the lock.
  uint16_t restartRequested;
  uint16_t freeListState;  // kFreeListUnchecked, kFreeListSound or kFreeListDamaged
  uint32_t freeListLength;
  uint32_t blockRequests;  // blocks asked of the cache since open (for measurements)
  ParkedFile parked;       // while parked: what the file was when its handle was closed
  uint8_t* cipherBlock;    // enciphered files: the copy of a block enciphered for writing
};
static_assert(offsetof(IndexFile, ops) == offsetof(CacheClient, ops));
static_assert(offsetof(IndexFile, knownBlocks) == offsetof(CacheClient, knownBlocks));
static_assert(offsetof(IndexFile, readAheadHint) == offsetof(CacheClient, readAheadHint));
static_assert(offsetof(IndexFile, writeBehindHint) == offsetof(CacheClient, writeBehindHint));

constexpr uint16_t kFreeListUnchecked = 0;
constexpr uint16_t kFreeListSound = 1;
constexpr uint16_t kFreeListDamaged = 2;

// The one-byte range writers lock.
constexpr uint32_t kIndexLockOffset = 0xEFFFFFFE;

struct IndexOpenRequest {
  const char* path;      // full path
  bool checkIncomplete;  // refuse an MDX file whose incomplete flag is set
  bool temporary;
  uint16_t readOnlyRequest;   // 1: read-only access is acceptable
  uint16_t shareMode;         // 1 exclusive, else shared
  uint16_t languageDriverId;  // the table's, 0 for none
  const uint16_t* tableKey;   // four words, or null
};

// The key under which an index file is shared: the path normalised and spelled as the file on
// disk is. False when it does not fit kMaxPath.
bool IndexPathKey(const char* path, char* out);

// Opens the index file, or shares the object open or parked for its path. With a table key (four
// words, not all zero) every node and tag header is enciphered with it; an object open under
// another key is not shared (ErrBadPassword). ErrIndexNotFound
// (reported with the path) when it is missing; ErrFileReadOnly when it can only be read and
// read-only access was not asked for; ErrUnknownIndexFormat for an index of another format;
// ErrFileCorrupt, ErrHeaderCorrupt, ErrIndexVersion (incomplete) and ErrIndexDamaged (another
// language driver) for the MDX header checks.
Result OpenIndexFile(const IndexOpenRequest& request, IndexFile** file, bool* alreadyOpen, bool* isMdx,
                     uint16_t* tagCount);
// Writes back what is dirty, lowers the use count, and at the last close parks the object (a
// temporary one is destroyed and its file deleted).
Result CloseIndexFile(IndexFile* f);
// The engine's destroy procedure for parked objects (class 0xDBAC).
void DestroyIndexFile(void* file);

// Writes the dirty blocks and the header; *wrote tells whether anything was written.
Result FlushIndexFile(IndexFile* f, bool* wrote);
Result WriteIndexHeader(IndexFile* f);

// Pages and blocks. A page is valid when it lies on a block boundary at or after the header
// pages and inside the file (or among the blocks allocated since open).
bool IsBlockPage(const IndexFile* f, uint32_t page);
bool PageInFile(IndexFile* f, uint32_t page);
uint32_t BlockOfPage(const IndexFile* f, uint32_t page);

// A new block: the head of the MDX free list (*reused; the caller moves the list head to the
// block's chain link when it links the block) or the page after the end of the file. The block
// comes pinned for modification.
Result AllocateBlock(IndexFile* f, uint32_t* page, uint16_t* handle, uint8_t** block, bool* reused);
// Blocks for a tag header, which is written past the cache: the head of the free list for a
// single block, else consecutive blocks at the end of the file.
Result ReserveHeaderBlocks(IndexFile* f, uint16_t blocks, uint32_t* page);
// A block by page, pinned (modify) or valid until the next cache call.
Result GetBlock(IndexFile* f, uint32_t page, uint16_t* handle, uint8_t** block, bool modify);
Result ReleaseBlock(IndexFile* f, uint16_t handle, bool changed);
// Writes length bytes at page x 512 (+ offset) past the cache; ErrWriteFailed, reported.
Result WriteBlocksDirect(IndexFile* f, uint32_t page, const void* buffer, uint32_t length);
Result WritePagesDirect(IndexFile* f, uint32_t page, uint32_t offset, const void* buffer, uint32_t length);
// Reads length bytes at page x 512 past the cache; *done gets the bytes read.
Result ReadPagesDirect(IndexFile* f, uint32_t page, uint32_t offset, void* buffer, uint32_t length, uint32_t* done);

// The one-byte file lock, nested. ErrInUse when it cannot be obtained.
Result LockIndexFile(IndexFile* f);
void UnlockIndexFile(IndexFile* f);
// An MDX file's header page read again (unless this object changed it and has not written it):
// another program may have moved its next page and free list. ErrHeaderCorrupt when its block
// geometry changed; nothing for an NDX file.
Result RereadIndexHeader(IndexFile* f);
// Reading without the lock: the file can be shared and is not locked now.
inline bool ReadsOptimistically(const IndexFile* f) { return !f->unlocked && f->lockDepth == 0 && !f->temporary; }

void GetBlockGeometry(const IndexFile* f, uint16_t* blockSize, uint16_t* production, uint16_t* pagesPerBlock);
// Renames the file (never over an existing one unless deleteTarget), reopening it in the same
// mode; a failed rename reopens the old name.
Result RenameIndexFile(IndexFile* f, const char* newPath, uint16_t deleteTarget);
// Sets the MDX header's incomplete flag and writes the header at once.
Result SetIncomplete(IndexFile* f, uint8_t flag);
// Forgets the file's clean cached blocks.
Result DropCachedBlocks(IndexFile* f);

// The enciphered part of a node block: MDX from byte 8 (count and chain link stay plain), NDX
// whole. In place; a no-op for a plain file.
void DecipherNode(const IndexFile* f, uint8_t* block);
void EncipherNode(const IndexFile* f, uint8_t* block);
// The 228 bytes from offset 24 of a tag header image (MDX or NDX), when the file is enciphered.
void DecipherTagHeader(const IndexFile* f, uint8_t* header);
void EncipherTagHeader(const IndexFile* f, uint8_t* header);

// Pushes a file-level failure to the engine's error stack with the file's path; returns it.
Result ReportIndexError(const IndexFile* f, Result code);
