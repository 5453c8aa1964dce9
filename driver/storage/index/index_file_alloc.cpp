// Block allocation (the MDX free list, then the end of the file), the file lock, and the small
// IndexFile operations.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/index/index_file_internal.h"
#include "storage/index/mdx_format.h"

namespace {

constexpr uint32_t kWaitForEver = 0xFFFFFFFF;
constexpr uint32_t kShortWaitMs = 10000;
constexpr int16_t kLockRetryForEver = -1;
constexpr int16_t kShortRetryBelow = 10;

uint32_t TotalBlocks(IndexFile* f) {
  uint32_t size = 0;
  if (EngineFileGetSize(f->fileHandle, &size) != 0 || size <= f->headerBytes) return 0;
  return (size - f->headerBytes) / f->blockSize;
}

// The free list is walked once before the first block is taken from it: every page must be a
// block inside the file, and the list must end within as many steps as the file has blocks (a
// cycle would hand one block to two nodes). A damaged list is never used; new blocks then come
// from the end of the file.
void CheckFreeList(IndexFile* f) {
  const uint32_t limit = TotalBlocks(f);
  uint32_t page = LoadLe32(f->header + mdx::kFreeListHead);
  uint32_t steps = 0;
  f->freeListState = kFreeListDamaged;
  while (page != 0) {
    if (++steps > limit || !PageInFile(f, page)) return;
    uint16_t handle = 0;
    uint8_t* block = nullptr;
    if (GetBlock(f, page, &handle, &block, false) != 0) return;
    page = LoadLe32(block + mdx::kNodeChainLink);
  }
  f->freeListLength = steps;
  f->freeListState = kFreeListSound;
}

bool TakesFromFreeList(IndexFile* f) {
  if (!f->header || LoadLe32(f->header + mdx::kFreeListHead) == 0) return false;
  if (f->freeListState == kFreeListUnchecked) CheckFreeList(f);
  return f->freeListState == kFreeListSound;
}

uint32_t EndPage(IndexFile* f) {
  if (f->header && LoadLe32(f->header + mdx::kNextPage) == mdx::kHeaderPages) return mdx::kHeaderPages;
  uint32_t size = 0;
  if (EngineFileGetSize(f->fileHandle, &size) != 0) return 0;
  return (size + f->pageSize - 1) / f->pageSize;
}

uint16_t LockWait() {
  uint8_t* context = nullptr;
  if (EngineGetContext(0, 0, &context) != 0 || !context) return 0;
  int16_t retry = 0;
  std::memcpy(&retry, context + kContextLockRetry, sizeof retry);
  return retry != kLockRetryForEver && retry < kShortRetryBelow ? 1 : 0;
}

}  // namespace

namespace {

// The page after the file's end (or after the blocks allocated since open), accounted for.
Result TakeEndPages(IndexFile* f, uint16_t blocks, uint32_t* page) {
  uint32_t p = EndPage(f);
  if (p == 0) return ReportIndexError(f, ErrReadFailed);
  if (f->lastAllocatedPage >= p) p = f->lastAllocatedPage + f->pagesPerBlock;
  const uint32_t pages = static_cast<uint32_t>(blocks) * f->pagesPerBlock;
  if (!IsBlockPage(f, p) || static_cast<uint64_t>(p + pages) * f->pageSize > 0xFFFFFFFFull)
    return ReportIndexError(f, ErrFileCorrupt);
  f->lastAllocatedPage = p + pages - f->pagesPerBlock;
  f->knownBlocks = (p - f->headerPages) / f->pagesPerBlock;
  if (f->header) {
    StoreLe32(f->header + mdx::kNextPage, p + pages);
    f->headerDirty = 1;
  }
  *page = p;
  return 0;
}

}  // namespace

Result AllocateBlock(IndexFile* f, uint32_t* page, uint16_t* handle, uint8_t** block, bool* reused) {
  *page = 0;
  *handle = 0;
  *block = nullptr;
  *reused = false;
  if (f->failed) return ErrFileUnusable;
  if (TakesFromFreeList(f)) {
    const uint32_t p = LoadLe32(f->header + mdx::kFreeListHead);
    if (Result r = GetBlock(f, p, handle, block, true)) return r;
    // Pops keep a sound list sound: the rest of it was walked with it.
    if (f->freeListLength) --f->freeListLength;
    *page = p;
    *reused = true;
    return 0;
  }
  uint32_t p = 0;
  if (Result r = TakeEndPages(f, 1, &p)) return r;
  if (Result r = EngineCacheNewBlock(f->cacheKey, BlockOfPage(f, p), &f->cacheFile, block, 1)) {
    *block = nullptr;
    return r;
  }
  std::memset(*block, 0, f->blockSize);
  *handle = f->cacheFile.pinnedHandle;
  *page = p;
  return 0;
}

Result ReserveHeaderBlocks(IndexFile* f, uint16_t blocks, uint32_t* page) {
  *page = 0;
  if (f->failed) return ErrFileUnusable;
  if (blocks == 1 && TakesFromFreeList(f)) {
    const uint32_t p = LoadLe32(f->header + mdx::kFreeListHead);
    uint16_t handle = 0;
    uint8_t* block = nullptr;
    if (Result r = GetBlock(f, p, &handle, &block, false)) return r;
    StoreLe32(f->header + mdx::kFreeListHead, LoadLe32(block + mdx::kNodeChainLink));
    f->headerDirty = 1;
    if (f->freeListLength) --f->freeListLength;
    // The cache's copy of the block goes: the header is written past the cache.
    EngineCacheDiscardBlock(f->cacheKey, BlockOfPage(f, p), &f->cacheFile);
    *page = p;
    return 0;
  }
  return TakeEndPages(f, blocks, page);
}

Result LockIndexFile(IndexFile* f) {
  if (f->unlocked || f->temporary || f->lockDepth > 0) {
    ++f->lockDepth;
    return 0;
  }
  const uint32_t wait = LockWait() ? kShortWaitMs : kWaitForEver;
  if (EngineFileLock(f->fileHandle, kIndexLockOffset, 1, wait) != 0) return ReportIndexError(f, ErrInUse);
  ++f->lockDepth;
  return 0;
}

Result RereadIndexHeader(IndexFile* f) {
  if (!f->header || f->headerDirty) return 0;
  uint8_t page[mdx::kPageSize];
  uint32_t done = 0;
  if (ReadPagesDirect(f, 0, 0, page, sizeof page, &done) != 0 || done != sizeof page)
    return ReportIndexError(f, ErrReadFailed);
  if (LoadLe16(page + mdx::kBlockSize) != f->blockSize || LoadLe16(page + mdx::kPagesPerBlock) != f->pagesPerBlock)
    return ReportIndexError(f, ErrHeaderCorrupt);
  if (std::memcmp(page, f->header, sizeof page) != 0) {
    std::memcpy(f->header, page, sizeof page);
    f->freeListState = kFreeListUnchecked;
  }
  return 0;
}

void UnlockIndexFile(IndexFile* f) {
  if (f->lockDepth == 0) return;
  if (--f->lockDepth == 0 && !f->unlocked && !f->temporary) EngineFileUnlock(f->fileHandle, kIndexLockOffset, 1);
}

void GetBlockGeometry(const IndexFile* f, uint16_t* blockSize, uint16_t* production, uint16_t* pagesPerBlock) {
  *blockSize = f->blockSize;
  *production = f->header ? f->header[mdx::kProductionFlag] : 0;
  *pagesPerBlock = f->pagesPerBlock;
}

Result SetIncomplete(IndexFile* f, uint8_t flag) {
  if (!f->header) return 0;
  f->header[mdx::kIncompleteFlag] = flag;
  f->headerDirty = 1;
  return WriteIndexHeader(f);
}

Result DropCachedBlocks(IndexFile* f) { return EngineCacheDropFile(f->cacheKey); }
