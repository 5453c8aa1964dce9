// The block callbacks the engine's cache calls on a DbfFile, and the flushes built on them.
// A written file always ends with 0x1A right after its last record and nothing beyond.
#include <cstring>

#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

Result ReadFailed(DbfFile* f) {
  f->failed = 1;
  return Report(f, ErrReadFailed);
}

// A failed block write marks the object unusable and is reported; the engine's pass flag only
// keeps the failure from the cache.
Result WriteFailed(DbfFile* f) {
  f->failed = 1;
  Report(f, ErrWriteFailed);
  EngineSystemRecord* system = EngineLockSystem();
  bool pass = system && system->passFailedBlockWrites;
  EngineUnlockSystem();
  return pass ? 0 : ErrWriteFailed;
}

uint64_t BlockStart(const DbfFile* f, uint32_t block) { return static_cast<uint64_t>(block - 1) * BlockSize(f); }

// The block the records a reader may take end in. Past them lies nothing the file holds (a
// cached block's rest of blanks) or, in a file that ends before its header's count, the
// bytes of a record it holds in part: neither is written back.
uint32_t LastDataBlock(const DbfFile* f) {
  return BlockCountFor(f->recordCount, f->recordLength, f->headerLength, BlockSize(f));
}

// Writes the last block: the data part of it, then the end-of-file byte unless the file ends
// before the header's count, whose last bytes stay as they are.
Result WriteLastBlock(DbfFile* f, uint32_t block, const uint8_t* buf) {
  uint32_t e = DataEndInBlock(f->recordCount, f->recordLength, f->headerLength, BlockSize(f));
  uint32_t dataBytes = e ? e : BlockSize(f);
  if (WriteAt(f->fileHandle, BlockStart(f, block), buf, dataBytes) != 0) return WriteFailed(f);
  if (IsShort(f)) return 0;
  const uint8_t eof = kEofByte;
  if (WriteAt(f->fileHandle, BlockStart(f, block) + dataBytes, &eof, 1) != 0) {
    f->failed = 1;
    return Report(f, ErrWriteFailed);
  }
  return 0;
}

}  // namespace

Result ReadBlock(CacheClient* c, uint32_t block, uint8_t* buf) {
  DbfFile* f = FromClient(c);
  uint32_t size = BlockSize(f), done = 0;
  if (ReadAt(f->fileHandle, BlockStart(f, block), buf, size, &done) != 0) return ReadFailed(f);
  if (done < size) {
    if (UsesCacheOnly(f) && block != f->knownBlocks) return ReadFailed(f);
    // The blanks keep the cache's copy defined; no record is read from them.
    if (!UsesCacheOnly(f)) NoteFileEnd(f, BlockStart(f, block) + done);
    std::memset(buf + done, ' ', size - done);
  }
  return 0;
}

Result ReadBlocks(CacheClient* c, uint32_t first, uint8_t* buf, uint32_t count) {
  DbfFile* f = FromClient(c);
  uint64_t size = static_cast<uint64_t>(BlockSize(f)) * count;
  uint32_t done = 0;
  if (size > 0xFFFFFFFFull || ReadAt(f->fileHandle, BlockStart(f, first), buf, static_cast<uint32_t>(size), &done) != 0)
    return ReadFailed(f);
  if (done < size) {
    if (!UsesCacheOnly(f)) NoteFileEnd(f, BlockStart(f, first) + done);
    std::memset(buf + done, ' ', size - done);
  }
  return 0;
}

Result WriteBlock(CacheClient* c, uint32_t block, const uint8_t* buf) {
  DbfFile* f = FromClient(c);
  RecomputeBlockCount(f);
  uint32_t last = LastDataBlock(f);
  // A block wholly past the data (records dropped since it was cached) is not written.
  if (block > last) return 0;
  if (block > f->knownBlocks) f->knownBlocks = block;
  if (block == last) return WriteLastBlock(f, block, buf);
  if (WriteAt(f->fileHandle, BlockStart(f, block), buf, BlockSize(f)) != 0) return WriteFailed(f);
  return 0;
}

Result WriteBlocks(CacheClient* c, uint32_t first, const uint8_t* buf, uint32_t count) {
  DbfFile* f = FromClient(c);
  RecomputeBlockCount(f);
  uint32_t last = LastDataBlock(f);
  if (first > last) return 0;
  uint32_t whole = count;
  if (first + count - 1 >= last) whole = last - first;  // blocks before the last one
  if (whole) {
    if (first + whole - 1 > f->knownBlocks) f->knownBlocks = first + whole - 1;
    if (WriteAt(f->fileHandle, BlockStart(f, first), buf, whole * BlockSize(f)) != 0) return WriteFailed(f);
  }
  if (whole < count) return WriteBlock(c, last, buf + static_cast<size_t>(whole) * BlockSize(f));
  return 0;
}

Result FlushHeader(CacheClient* c) {
  DbfFile* f = FromClient(c);
  if (f->dataDirty || f->headerDirty) {
    if (Result r = WriteHeader(f)) return r;
    f->headerDirty = 0;
  }
  if (f->memo) return f->memo->ops->FlushMemo(f->memo);
  return 0;
}

// The header goes first: for a file the cache owns it lands in cache block 1, and the block
// write-back that follows takes it to the file with every other block the object left dirty
// (records, descriptor tag flags), so that a flushed file is complete on disk.
Result Flush(DbfFile* f) {
  Result r = 0;
  if (f->dataDirty || f->headerDirty) r = WriteHeader(f);
  if (f->dataDirty || UsesCacheOnly(f)) {
    f->dataDirty = 0;
    f->headerDirty = 0;
    uint16_t hint = f->writeBehindHint;
    f->writeBehindHint = 1;
    Result w = EngineCacheCloseFile(f->cacheKey);
    f->writeBehindHint = hint;
    if (!r) r = w;
  }
  f->dataDirty = 0;
  f->headerDirty = 0;
  return r;
}

Result EndSharedUpdate(DbfFile* f) {
  if (UsesCacheOnly(f)) return 0;
  Result r = 0;
  if (f->dataDirty || f->headerDirty) {
    r = WriteHeader(f);
    f->headerDirty = 0;
  }
  if (f->dataDirty) {
    Result w = EngineCacheCloseFile(f->cacheKey);
    if (!r) r = w;
    f->dataDirty = 0;
  } else {
    f->windowRecord = 0;
  }
  EngineCacheDropFile(f->cacheKey);
  return r;
}

}  // namespace dbf
