// The block callbacks the engine's cache calls on an IndexFile, the transfers past the cache,
// the header write and the flush, and blocks taken and released by page.
#include <cstring>

#include "engine/binding.h"
#include "storage/index/index_file_internal.h"

namespace indexfile {
namespace {

constexpr uint16_t kContextFilePath = 0x3F10;

// Blocks count from 1, so block 1 starts right behind the header: in an MDX file with 1024-byte
// blocks, block 3 starts at 2 x 1024 + 2048 = 4096. The product is formed in 64 bits so that a
// position past 4 GB reaches ReadAt or WriteAt unwrapped and is refused there.
uint64_t BlockStart(const IndexFile* f, uint32_t block) {
  return static_cast<uint64_t>(block - 1) * f->blockSize + f->headerBytes;
}

// The file now holds `block`: the known blocks and the highest allocated page cover it.
void Cover(IndexFile* f, uint32_t block) {
  // Both marks only ever rise here, so covering the last block of a run covers the whole run.
  // PageInFile accepts pages up to lastAllocatedPage without asking for the file size, so call
  // this only after the transfer has succeeded.
  if (block > f->knownBlocks) f->knownBlocks = block;
  const uint32_t page = f->headerPages + (block - 1) * f->pagesPerBlock;
  if (page > f->lastAllocatedPage) f->lastAllocatedPage = page;
}

// A short read is not a failure at this level: done tells how much arrived, and each caller
// compares it with what it needs.
Result ReadAt(uint16_t handle, uint64_t position, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (position + count > 0xFFFFFFFFull) return ErrReadFailed;
  uint32_t at = 0;
  if (EngineFileSeek(handle, static_cast<uint32_t>(position), 0, &at) != 0) return ErrReadFailed;
  return EngineFileReadCount(handle, buffer, count, done) != 0 ? Result{ErrReadFailed} : Result{0};
}

// Unlike ReadAt, a short count is a failure here. The seek takes a 32-bit position, hence the
// range test before the cast.
Result WriteAt(uint16_t handle, uint64_t position, const void* buffer, uint32_t count) {
  if (position + count > 0xFFFFFFFFull) return ErrWriteFailed;
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, static_cast<uint32_t>(position), 0, &at) != 0) return ErrWriteFailed;
  if (EngineFileWriteCount(handle, buffer, count, &done) != 0 || done != count) return ErrWriteFailed;
  return 0;
}

// A failed or short read while the file is read without its lock is a sign that another
// program changed it: the running tag operation starts again under the lock. Otherwise the
// object is failed from now on.
Result ReadFailed(IndexFile* f) {
  // The failed mark stays clear on this path, since it would make GetBlock refuse the blocks that
  // the repeated operation needs.
  if (ReadsOptimistically(f)) {
    f->restartRequested = 1;
    return ErrReadFailed;
  }
  f->failed = ErrReadFailed;
  return ReportIndexError(f, ErrReadFailed);
}

// A failed block write marks the object failed and is reported; the engine's pass flag only
// keeps the failure from the cache.
Result WriteFailed(IndexFile* f) {
  f->failed = ErrWriteFailed;
  ReportIndexError(f, ErrWriteFailed);
  EngineSystemRecord* system = EngineLockSystem();
  // Even when the cache is told 0, the failed mark makes later GetBlock and AllocateBlock calls
  // return ErrFileUnusable. The write callbacks return this result before they reach Cover, so a
  // block that was not written never raises the known blocks.
  const bool pass = system && system->passFailedBlockWrites;
  EngineUnlockSystem();
  return pass ? 0 : ErrWriteFailed;
}

Result ReadBlockCallback(CacheClient* c, uint32_t block, uint8_t* buf) {
  IndexFile* f = FromClient(c);
  uint32_t done = 0;
  if (ReadAt(f->fileHandle, BlockStart(f, block), buf, f->blockSize, &done) != 0 || done != f->blockSize)
    return ReadFailed(f);
  Cover(f, block);
  DecipherNode(f, buf);
  return 0;
}

Result ReadBlocksCallback(CacheClient* c, uint32_t first, uint8_t* buf, uint32_t count) {
  IndexFile* f = FromClient(c);
  const uint64_t size = static_cast<uint64_t>(f->blockSize) * count;
  uint32_t done = 0;
  if (size > 0xFFFFFFFFull ||
      ReadAt(f->fileHandle, BlockStart(f, first), buf, static_cast<uint32_t>(size), &done) != 0 || done != size)
    return ReadFailed(f);
  Cover(f, first + count - 1);
  // Each block is deciphered on its own because the cipher starts afresh in every node, and in MDX
  // files each node begins with a plain part.
  for (uint32_t i = 0; i < count; ++i) DecipherNode(f, buf + size_t{i} * f->blockSize);
  return 0;
}

// The cache's block stays plain: an enciphered file writes an enciphered copy of it.
Result WriteOneBlock(IndexFile* f, uint32_t block, const uint8_t* buf) {
  // cipherBlock has room for one block only, which is why WriteBlocksCallback writes an enciphered
  // run block by block and a plain run in one transfer.
  if (f->enciphered) {
    std::memcpy(f->cipherBlock, buf, f->blockSize);
    EncipherNode(f, f->cipherBlock);
    buf = f->cipherBlock;
  }
  return WriteAt(f->fileHandle, BlockStart(f, block), buf, f->blockSize);
}

Result WriteBlockCallback(CacheClient* c, uint32_t block, const uint8_t* buf) {
  IndexFile* f = FromClient(c);
  if (WriteOneBlock(f, block, buf) != 0) return WriteFailed(f);
  Cover(f, block);
  return 0;
}

Result WriteBlocksCallback(CacheClient* c, uint32_t first, const uint8_t* buf, uint32_t count) {
  IndexFile* f = FromClient(c);
  const uint64_t size = static_cast<uint64_t>(f->blockSize) * count;
  if (size > 0xFFFFFFFFull) return WriteFailed(f);
  if (f->enciphered) {
    for (uint32_t i = 0; i < count; ++i)
      if (WriteOneBlock(f, first + i, buf + size_t{i} * f->blockSize) != 0) return WriteFailed(f);
  } else if (WriteAt(f->fileHandle, BlockStart(f, first), buf, static_cast<uint32_t>(size)) != 0) {
    return WriteFailed(f);
  }
  Cover(f, first + count - 1);
  return 0;
}

Result FlushHeaderCallback(CacheClient* c) {
  IndexFile* f = FromClient(c);
  return f->headerDirty ? WriteIndexHeader(f) : Result{0};
}

}  // namespace

const CacheClientOps kIndexFileOps = {
    .ReadBlock = ReadBlockCallback,
    .WriteBlock = WriteBlockCallback,
    .ReadBlocks = ReadBlocksCallback,
    .WriteBlocks = WriteBlocksCallback,
    .FlushHeader = FlushHeaderCallback,
};

}  // namespace indexfile

using namespace indexfile;

Result ReportIndexError(const IndexFile* f, Result code) {
  EngineErrorReset();
  EngineReportError(7, code, kContextFilePath, reinterpret_cast<uintptr_t>(f->path), 0, 0);
  return code;
}

bool IsBlockPage(const IndexFile* f, uint32_t page) {
  // The lower bound is tested first because the unsigned subtraction would wrap for a header page.
  // With 4 header pages and 2 pages per block, pages 4, 6 and 8 pass and 5 does not.
  return page >= f->headerPages && (page - f->headerPages) % f->pagesPerBlock == 0;
}

// The inverse of the page computed in Cover: with 4 header pages and 2 pages per block, page 8 is
// block 3. The division would hide a misaligned page, so check it with IsBlockPage first.
uint32_t BlockOfPage(const IndexFile* f, uint32_t page) { return (page - f->headerPages) / f->pagesPerBlock + 1; }

// Pages up to the highest one allocated are known; beyond it the file may have grown through
// another program, so its size is asked once more.
bool PageInFile(IndexFile* f, uint32_t page) {
  if (!IsBlockPage(f, page)) return false;
  if (page <= f->lastAllocatedPage) return true;
  uint32_t size = 0;
  if (EngineFileGetSize(f->fileHandle, &size) != 0) return false;
  // The whole block must lie inside the file, not just its first page. Once it does, raising
  // lastAllocatedPage spares the next call the size query.
  const uint64_t end = (static_cast<uint64_t>(page) + f->pagesPerBlock) * f->pageSize;
  if (end > size) return false;
  f->lastAllocatedPage = page;
  return true;
}

Result ReadPagesDirect(IndexFile* f, uint32_t page, uint32_t offset, void* buffer, uint32_t length, uint32_t* done) {
  return ReadAt(f->fileHandle, static_cast<uint64_t>(page) * f->pageSize + offset, buffer, length, done);
}

Result WritePagesDirect(IndexFile* f, uint32_t page, uint32_t offset, const void* buffer, uint32_t length) {
  const uint64_t start = static_cast<uint64_t>(page) * f->pageSize + offset;
  const uint64_t end = start + length;
  if (WriteAt(f->fileHandle, start, buffer, length) != 0) return ReportIndexError(f, ErrWriteFailed);
  // A write past the cache must raise the same marks as Cover, or its pages would seem unknown.
  // With an MDX file of 1024-byte blocks and 512-byte pages, a write ending at 4096 gives 2
  // blocks; its last page, 7, is rounded down to 6, where block 2 starts.
  if (end > f->headerBytes) {
    const uint32_t blocks = static_cast<uint32_t>((end - f->headerBytes + f->blockSize - 1) / f->blockSize);
    if (blocks > f->knownBlocks) f->knownBlocks = blocks;
    const uint32_t lastPage = static_cast<uint32_t>((end - 1) / f->pageSize);
    if (lastPage >= f->headerPages) {
      const uint32_t lastBlockPage = lastPage - (lastPage - f->headerPages) % f->pagesPerBlock;
      if (lastBlockPage > f->lastAllocatedPage) f->lastAllocatedPage = lastBlockPage;
    }
  }
  return 0;
}

Result WriteBlocksDirect(IndexFile* f, uint32_t page, const void* buffer, uint32_t length) {
  return WritePagesDirect(f, page, 0, buffer, length);
}

Result WriteIndexHeader(IndexFile* f) {
  if (!f->header || f->temporary) return 0;
  if (WriteAt(f->fileHandle, 0, f->header, f->pageSize) != 0) return ReportIndexError(f, ErrWriteFailed);
  // Cleared only after a successful write, so a failed header stays dirty and a later flush tries
  // again.
  f->headerDirty = 0;
  return 0;
}

Result FlushIndexFile(IndexFile* f, bool* wrote) {
  *wrote = false;
  // For these files the dirty marks stay set and *wrote stays false.
  if (f->temporary || f->unlocked) return 0;
  Result r = 0;
  if (f->blocksDirty) {
    // The raised hint applies to this one cache call and is restored whether or not the call
    // succeeds.
    const uint16_t hint = f->writeBehindHint;
    f->writeBehindHint = 1;
    r = EngineCacheCloseFile(f->cacheKey);
    f->writeBehindHint = hint;
    if (r == 0) f->blocksDirty = 0;
    *wrote = true;
  }
  // The header is attempted even when the blocks failed; the first error is the one returned.
  if (f->headerDirty) {
    if (Result h = WriteIndexHeader(f); h && !r) r = h;
    *wrote = true;
  }
  return r;
}

Result GetBlock(IndexFile* f, uint32_t page, uint16_t* handle, uint8_t** block, bool modify) {
  *handle = 0;
  *block = nullptr;
  if (f->failed) return ErrFileUnusable;
  if (!IsBlockPage(f, page)) return ReportIndexError(f, ErrFileCorrupt);
  ++f->blockRequests;
  if (Result r = EngineCacheGetBlock(f->cacheKey, BlockOfPage(f, page), &f->cacheFile, block, modify ? 1 : 0)) {
    *block = nullptr;
    return r;
  }
  // Only a block taken for modification has a handle to give to ReleaseBlock; a read leaves it 0.
  if (modify) *handle = f->cacheFile.pinnedHandle;
  return 0;
}

Result ReleaseBlock(IndexFile* f, uint16_t handle, bool changed) {
  if (!changed) return EngineCacheUnpin(f->cacheKey, handle);
  // FlushIndexFile skips the cache unless this mark is set, so a modified block must be released
  // with changed true.
  f->blocksDirty = 1;
  return EngineCacheReleaseDirty(f->cacheKey, handle);
}
