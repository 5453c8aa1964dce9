// File I/O, the record window and the header write shared by the DbfFile operations.
#include <algorithm>
#include <cstring>

#include "engine/binding.h"
#include "engine/error_report.h"
#include "frame/driver_globals.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/lock/lock_manager.h"

namespace dbf {

// Counts from the header, not from recordCount, so for a file that ends early the blocks of the
// missing records are included.
void RecomputeBlockCount(DbfFile* f) {
  f->cacheFile.blockCount = BlockCountFor(HeaderCount(f), f->recordLength, f->headerLength, BlockSize(f));
}

// A record held in part does not count: with a header of 97 bytes, records of 20 and a size of
// 150, 53 / 20 gives 2. A size within the header gives 0, and recordLength must not be 0.
uint32_t WholeRecords(const DbfFile* f, uint64_t size) {
  if (size <= f->headerLength) return 0;
  const uint64_t n = (size - f->headerLength) / f->recordLength;
  return n < kMaxRecordCount ? static_cast<uint32_t>(n) : kMaxRecordCount;
}

// A header count of 10 over a file holding 7 records gives 7, and IsShort then reports true.
void SetReadableCount(DbfFile* f) { f->recordCount = std::min(HeaderCount(f), f->fileRecords); }

void MeasureFile(DbfFile* f) {
  uint32_t size = 0;
  // Only a file past 32-bit lengths has no size to tell, and it holds every record the format
  // can count.
  f->fileRecords = EngineFileGetSize(f->fileHandle, &size) == 0 ? WholeRecords(f, size) : kMaxRecordCount;
}

// Can only lower the count. A read that ends further on proves nothing new here; growth is picked
// up by MeasureFile.
void NoteFileEnd(DbfFile* f, uint64_t end) {
  const uint32_t held = WholeRecords(f, end);
  if (held >= f->fileRecords) return;
  f->fileRecords = held;
  SetReadableCount(f);
}

Result Report(const DbfFile* f, Result code) { return ReportFailure(code, kContextFilePath, f->path); }

// A short read is a success; callers compare *done with the count they asked for. It is zeroed
// first, so it is defined even when the position is refused.
Result ReadAt(uint16_t handle, uint64_t position, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (position > 0xFFFFFFFFull) return ErrReadFailed;
  uint32_t at = 0;
  if (EngineFileSeek(handle, static_cast<uint32_t>(position), kSeekFromStart, &at) != 0) return ErrReadFailed;
  if (EngineFileReadCount(handle, buffer, count, done) != 0) return ErrReadFailed;
  return 0;
}

Result WriteAt(uint16_t handle, uint64_t position, const void* buffer, uint32_t count) {
  // The sum is 64-bit and cannot wrap: position 0xFFFFFFF0 with 16 bytes gives 0x100000000 and is
  // refused before the seek narrows it. Unlike a short read, a short write is a failure.
  if (position + count > 0xFFFFFFFFull) return ErrWriteFailed;
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, static_cast<uint32_t>(position), kSeekFromStart, &at) != 0) return ErrWriteFailed;
  if (EngineFileWriteCount(handle, buffer, count, &done) != 0 || done != count) return ErrWriteFailed;
  return 0;
}

// Keeps the window in step with the record asked for. Going to the next record just advances the
// offset; any other jump computes the place afresh and turns both hints off. windowBlock 0 means
// the place is not known.
void Locate(DbfFile* f, uint32_t record) {
  uint32_t blockSize = BlockSize(f);
  if (record == f->windowRecord && f->windowBlock) return;
  // windowRecord is 0 when no record is held, so record 1 would look like a successor; it is
  // excluded and located from scratch.
  if (record == f->windowRecord + 1 && record != 1) {
    f->readAheadHint = 1;
    f->writeBehindHint = 1;
    if (f->windowBlock) {
      uint32_t offset = f->windowOffset + static_cast<uint32_t>(f->recordLength);
      // With 1024-byte blocks and 100-byte records, offset 900 moves to 1000 in the same block,
      // where the record straddles the end. The next step gives 1100, so the block is computed
      // again below.
      if (offset < blockSize) {
        f->windowOffset = static_cast<uint16_t>(offset);
      } else {
        f->windowBlock = 0;
      }
    }
  } else {
    f->readAheadHint = 0;
    f->writeBehindHint = 0;
    f->windowBlock = 0;
  }
  if (!f->windowBlock) {
    uint64_t position = RecordOffset(record, f->recordLength, f->headerLength);
    // Blocks count from 1: position 2148 with 1024-byte blocks is block 3, offset 100.
    f->windowBlock = static_cast<uint32_t>(position / blockSize + 1);
    f->windowOffset = static_cast<uint16_t>(position % blockSize);
  }
  f->windowRecord = record;
}

Result TakeBlock(DbfFile* f, uint32_t block, uint8_t** data, bool modify) {
  // Only a file the cache owns knows that nothing lies past its known blocks: in a shared one
  // another program may have appended.
  if (UsesCacheOnly(f) && block > f->knownBlocks)
    return EngineCacheNewBlock(f->cacheKey, block, &f->cacheFile, data, modify ? 1 : 0);
  return EngineCacheGetBlock(f->cacheKey, block, &f->cacheFile, data, modify ? 1 : 0);
}

// Leaves dataDirty and headerDirty alone; the callers clear them. If the date cannot be had, the
// old stamp stays.
Result WriteHeader(DbfFile* f) {
  if (f->dataDirty) {
    EngineDate date{};
    if (EngineGetDate(&date) == 0)
      StampDate(f->header, date.year, static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day));
  }
  // The enciphered part of a protected table's header is written only as a whole.
  size_t size = f->enciphered ? kCipheredHeaderStart : kHeaderSize;
  Result r = 0;
  if (UsesCacheOnly(f)) {
    uint8_t* block = nullptr;
    // The block is fetched rather than built new, since the descriptors behind the header share it
    // and must survive the copy.
    r = EngineCacheGetBlock(f->cacheKey, 1, &f->cacheFile, &block, 1);
    if (r == 0) {
      std::memcpy(block, f->header, size);
      r = EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle);
    }
  } else if (f->headerDirty) {
    r = WriteAt(f->fileHandle, 0, f->header, static_cast<uint32_t>(size));
    if (r == 0) {
      RecomputeBlockCount(f);
      // The whole image, with its record count, is now in the file, so the known blocks follow
      // that count.
      f->knownBlocks = f->cacheFile.blockCount;
    }
  } else {
    // Year, month and day lie side by side from kYear; the rest of the header in the file, its
    // record count included, is not touched.
    r = WriteAt(f->fileHandle, kYear, f->header + kYear, 3);
  }
  if (r) return Report(f, ErrWriteFailed);
  return 0;
}

Result CutFile(DbfFile* f, uint64_t position) {
  const uint8_t eof = kEofByte;
  uint32_t at = 0, done = 0;
  // The write of zero bytes ends the file at the seek position, just after the 0x1A. WriteAt has
  // already refused an end past 32 bits, so the cast loses nothing. The steps stop at the first
  // failure.
  if (WriteAt(f->fileHandle, position, &eof, 1) != 0 ||
      EngineFileSeek(f->fileHandle, static_cast<uint32_t>(position + 1), kSeekFromStart, &at) != 0 ||
      EngineFileWriteCount(f->fileHandle, &eof, 0, &done) != 0 || EngineFileCommit(f->fileHandle) != 0)
    return Report(f, ErrFileCorrupt);
  return 0;
}

Result OpenHandle(const char* path, uint16_t shareMode, bool readOnly, uint16_t* handle) {
  uint16_t mode = FileModeFor(shareMode);
  return readOnly ? EngineFileOpenReadOnly(path, mode, handle, 0) : EngineFileOpen(path, mode, handle, 0);
}

Result OpenHolder(DbfFile* f, uint16_t shareMode, uint16_t readOnlyRequest, TableLock** lock) {
  LockManager* m = g_driver.lockManager;
  // Without a lock manager no holder can be had and the open fails, while UpdateLockHandle simply
  // does nothing.
  if (!m) return ErrInvalidState;
  return m->ops->OpenHolder(m, f->path, f->fileHandle, shareMode, readOnlyRequest, lock);
}

void ReleaseHolder(TableLock* lock) {
  if (lock) lock->ops->Release(lock);
}

// Call it once f->fileHandle and f->path have their new values, as both are passed on.
void UpdateLockHandle(DbfFile* f, uint16_t oldHandle) {
  if (g_driver.lockManager) LockManagerChangeHandle(g_driver.lockManager, oldHandle, f->fileHandle, f->path);
}

// A path ending in \orders.dbf gives ORDERS. The extension is dropped before the name is cut to
// fit, and only a to z are raised; other bytes stay as they are.
void SetName(DbfFile* f) {
  const char* base = f->path;
  for (const char* p = f->path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  size_t n = std::strlen(base);
  if (n >= 4 && base[n - 4] == '.' && (base[n - 3] | 0x20) == 'd' && (base[n - 2] | 0x20) == 'b' &&
      (base[n - 1] | 0x20) == 'f')
    n -= 4;
  if (n >= sizeof f->name) n = sizeof f->name - 1;
  for (size_t i = 0; i < n; ++i) {
    char c = base[i];
    f->name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  f->name[n] = 0;
}

// The template is copied, not pointed to, so an enciphered table can replace one operation without
// affecting other objects. Run it again whenever shareMode or unshared changes.
void InstallOps(DbfFile* f) {
  f->opsTable = UsesCacheOnly(f) ? ExclusiveDbfOps : SharedDbfOps;
  if (f->enciphered) f->opsTable.WriteTagFlags = EncipheredWriteTagFlags;
  f->ops = &f->opsTable;
}

}  // namespace dbf
