// Record access of a DbfFile: through the block cache for a file the cache owns, and straight
// from and to the file (with the cached copies patched) for a file other programs share. A
// read-only object refuses changes before they reach a write that would fail and leave the
// object unusable for every cursor that shares it. The records of an enciphered table are
// always handed out deciphered in a buffer of the object, and enciphered again on their way
// back to the file.
#include <algorithm>
#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

constexpr uint32_t kSharedRefreshMs = 1000;

// Record 0 would lie before the first record; a record whose end passes 32-bit offsets cannot
// exist in the format. A file the cache owns knows its count, and nothing lies beyond it.
bool RecordInRange(const DbfFile* f, uint32_t record) {
  if (record == 0 || record >= kMaxRecordCount) return false;
  if (DataEnd(record, f->recordLength, f->headerLength) >= 0xFFFFFFFFull) return false;
  return !UsesCacheOnly(f) || record <= f->recordCount;
}

// A record a shared file does not hold (yet): past its end when the count is read again, or
// cut off by the read that was to bring it.
Result BeyondFileEnd(DbfFile* f, uint32_t record) {
  if (record <= f->recordCount) return 0;
  uint32_t count = 0;
  if (Result r = RefreshRecordCount(f, &count)) return r;
  return record <= count ? Result{0} : Result{ErrEndOfTable};
}

// Copies a record between a buffer and the one or two blocks it lies in, which are taken and
// given back one after the other.
Result CopyRecord(DbfFile* f, uint32_t block, uint16_t offset, uint8_t* buffer, bool toBlocks) {
  uint32_t first = BlockSize(f) - offset;
  if (first > f->recordLength) first = f->recordLength;
  uint32_t copied = 0;
  for (uint32_t part = first; copied < f->recordLength; part = f->recordLength - copied, offset = 0, ++block) {
    uint8_t* data = nullptr;
    if (Result r = TakeBlock(f, block, &data, toBlocks)) return r;
    if (toBlocks)
      std::memcpy(data + offset, buffer + copied, part);
    else
      std::memcpy(buffer + copied, data + offset, part);
    copied += part;
    if (!toBlocks) continue;
    if (Result r = EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle)) return r;
  }
  return 0;
}

uint8_t* Key(DbfFile* f) { return reinterpret_cast<uint8_t*>(f->tableKey); }

// A record that cannot be handed out in its block: one that straddles two, or any of an
// enciphered table.
bool GoesThroughBuffer(const DbfFile* f) { return f->enciphered || Straddles(f); }

// A record of a shared file is there when the file still holds it after its blocks are read: a
// short read of a block lowers the count of the records the file holds.
Result ReadThroughCache(DbfFile* f, uint32_t record, uint8_t** out) {
  if (!RecordInRange(f, record)) return ErrInvalidParameter;
  const bool shared = !UsesCacheOnly(f);
  if (shared)
    if (Result r = BeyondFileEnd(f, record)) return r;
  Locate(f, record);
  uint8_t* data = nullptr;
  if (GoesThroughBuffer(f)) {
    uint8_t* buffer = f->recordPinned && f->pinnedHandle == 0 ? f->readBuffer : f->recordBuffer;
    if (Result r = CopyRecord(f, f->windowBlock, f->windowOffset, buffer, false)) return r;
    if (shared && record > f->recordCount) return ErrEndOfTable;
    if (f->enciphered) cipher::Decipher(buffer, f->recordLength, Key(f));
    f->windowInBuffer = 1;
    *out = buffer;
    return 0;
  }
  if (Result r = TakeBlock(f, f->windowBlock, &data, false)) return r;
  if (shared && record > f->recordCount) return ErrEndOfTable;
  f->windowInBuffer = 0;
  *out = data + f->windowOffset;
  return 0;
}

// Puts the record's bytes into whichever of its blocks the cache holds, so that no stale copy
// survives there.
Result PatchCachedBlocks(DbfFile* f, uint32_t record) {
  uint32_t blockSize = BlockSize(f);
  uint64_t position = RecordOffset(record, f->recordLength, f->headerLength);
  uint32_t copied = 0;
  while (copied < f->recordLength) {
    uint64_t at = position + copied;
    uint32_t block = static_cast<uint32_t>(at / blockSize + 1);
    uint32_t offset = static_cast<uint32_t>(at % blockSize);
    uint32_t n = blockSize - offset;
    if (n > f->recordLength - copied) n = f->recordLength - copied;
    if (EngineCacheFindBlock(f->cacheKey, block)) {
      uint8_t* data = nullptr;
      if (Result r = EngineCacheGetBlock(f->cacheKey, block, &f->cacheFile, &data, 1)) return r;
      std::memcpy(data + offset, f->recordBuffer + copied, n);
      if (Result r = EngineCacheUnpin(f->cacheKey, f->cacheFile.pinnedHandle)) return r;
    }
    copied += n;
  }
  return 0;
}

}  // namespace

Result ExclusiveGetRecordForUpdate(DbfFile* f, uint32_t record, uint8_t** out, uint16_t) {
  if (f->failed) return ErrFileUnusable;
  if (f->recordPinned) return ErrInvalidState;
  if (!RecordInRange(f, record)) return ErrInvalidParameter;
  Locate(f, record);
  if (GoesThroughBuffer(f)) {
    if (Result r = CopyRecord(f, f->windowBlock, f->windowOffset, f->recordBuffer, false)) return r;
    if (f->enciphered) cipher::Decipher(f->recordBuffer, f->recordLength, Key(f));
    f->windowInBuffer = 1;
    f->pinnedHandle = 0;
    *out = f->recordBuffer;
  } else {
    uint8_t* data = nullptr;
    if (Result r = TakeBlock(f, f->windowBlock, &data, true)) return r;
    f->windowInBuffer = 0;
    f->pinnedHandle = f->cacheFile.pinnedHandle;
    *out = data + f->windowOffset;
  }
  f->pinnedRecord = record;
  f->pinnedBlock = f->windowBlock;
  f->pinnedOffset = f->windowOffset;
  f->recordPinned = 1;
  return 0;
}

Result ExclusiveReleaseRecord(DbfFile* f, uint16_t changed) {
  if (!f->recordPinned) return ErrInvalidState;
  f->recordPinned = 0;
  bool inBuffer = f->pinnedHandle == 0;
  Result refused = changed && f->readOnly ? Result{ErrReadOnlyTable} : Result{0};
  if (changed && !refused) {
    f->dataDirty = 1;
    ++f->changeCount;
    if (!inBuffer) return EngineCacheReleaseDirty(f->cacheKey, f->pinnedHandle);
    if (f->enciphered) cipher::Encipher(f->recordBuffer, f->recordLength, Key(f));
    return CopyRecord(f, f->pinnedBlock, f->pinnedOffset, f->recordBuffer, true);
  }
  Result r = inBuffer ? Result{0} : EngineCacheUnpin(f->cacheKey, f->pinnedHandle);
  return refused ? refused : r;
}

Result ExclusiveReadRecord(DbfFile* f, uint32_t record, uint8_t** out) {
  if (f->failed) return ErrFileUnusable;
  return ReadThroughCache(f, record, out);
}

Result SharedGetRecordForUpdate(DbfFile* f, uint32_t record, uint8_t** out, uint16_t) {
  if (f->failed) return ErrFileUnusable;
  if (f->recordPinned) return ErrInvalidState;
  if (!RecordInRange(f, record)) return ErrInvalidParameter;
  uint32_t done = 0;
  if (ReadAt(f->fileHandle, RecordOffset(record, f->recordLength, f->headerLength), f->recordBuffer, f->recordLength,
             &done) != 0) {
    f->failed = 1;
    return Report(f, ErrReadFailed);
  }
  if (done < f->recordLength) {
    // A record past the file's end (one being appended): its missing bytes read as blanks (all
    // of them in an enciphered table, whose part of a record deciphers to nothing), and it is
    // no record a reader may take until it is written.
    const uint32_t kept = f->enciphered ? 0 : done;
    std::memset(f->recordBuffer + kept, ' ', f->recordLength - kept);
    NoteFileEnd(f, RecordOffset(record, f->recordLength, f->headerLength) + done);
    RecomputeBlockCount(f);
  } else if (f->enciphered) {
    cipher::Decipher(f->recordBuffer, f->recordLength, Key(f));
  }
  f->windowRecord = record;
  f->windowBlock = 0;
  f->windowOffset = 0;
  f->windowInBuffer = 1;
  f->pinnedRecord = record;
  f->pinnedHandle = 0;
  f->recordPinned = 1;
  *out = f->recordBuffer;
  return 0;
}

Result SharedReleaseRecord(DbfFile* f, uint16_t changed) {
  if (!f->recordPinned) return ErrInvalidState;
  f->recordPinned = 0;
  if (!changed) return 0;
  if (f->readOnly) return ErrReadOnlyTable;
  f->dataDirty = 1;
  ++f->changeCount;
  if (f->enciphered) cipher::Encipher(f->recordBuffer, f->recordLength, Key(f));
  uint32_t record = f->pinnedRecord;
  uint64_t position = RecordOffset(record, f->recordLength, f->headerLength);
  Result r = WriteAt(f->fileHandle, position, f->recordBuffer, f->recordLength);
  // The last record carries the end-of-file byte right after it.
  if (r == 0 && record == HeaderCount(f)) {
    const uint8_t eof = kEofByte;
    r = WriteAt(f->fileHandle, position + f->recordLength, &eof, 1);
  }
  if (r) {
    f->failed = 1;
    return Report(f, ErrWriteFailed);
  }
  if (record > f->fileRecords) f->fileRecords = record;
  SetReadableCount(f);
  if (f->headerDirty) {
    if (Result h = WriteHeader(f)) return h;
    f->headerDirty = 0;
  }
  return PatchCachedBlocks(f, record);
}

Result SharedReadRecord(DbfFile* f, uint32_t record, uint8_t** out) {
  if (f->failed) return ErrFileUnusable;
  uint32_t now = EngineTickCount();
  if (now - f->cacheFile.lastRefreshMs > kSharedRefreshMs) {
    f->cacheFile.lastRefreshMs = now;
    EngineCacheDropFile(f->cacheKey);
  }
  return ReadThroughCache(f, record, out);
}

Result RefreshRecordCount(DbfFile* f, uint32_t* count) {
  if (!UsesCacheOnly(f)) {
    uint8_t disk[kHeaderSize];
    // The header's enciphered part is read at open only.
    uint32_t want = f->enciphered ? 8 : kHeaderSize;
    uint32_t done = 0;
    if (ReadAt(f->fileHandle, 0, disk, want, &done) != 0 || done != want) return ErrReadFailed;
    // Only the date and the count are taken over: the buffers were sized for the geometry
    // read at open, which must not have changed under us.
    uint32_t newCount = LoadLe32(disk + kRecordCount);
    bool geometryChanged = want == kHeaderSize && (LoadLe16(disk + kHeaderLength) != f->headerLength ||
                                                   LoadLe16(disk + kRecordLength) != f->recordLength);
    if (geometryChanged || newCount >= kMaxRecordCount ||
        DataEnd(newCount, f->recordLength, f->headerLength) >= 0xFFFFFFFFull) {
      f->failed = 1;
      return Report(f, ErrFileCorrupt);
    }
    std::memcpy(f->header + kYear, disk + kYear, 7);
    MeasureFile(f);
  }
  const uint32_t known = f->recordCount;
  SetReadableCount(f);
  RecomputeBlockCount(f);
  *count = f->recordCount;
  // Records another program appended may lie in a block cached while it held the old end.
  return !UsesCacheOnly(f) && f->recordCount > known ? EndSharedUpdate(f) : Result{0};
}

Result AppendRecords(DbfFile* f, uint32_t count, uint32_t* first) {
  if (f->readOnly) return ErrReadOnlyTable;
  if (!UsesCacheOnly(f)) {
    uint32_t count = 0;
    if (Result r = RefreshRecordCount(f, &count)) return r;
  }
  // New records after a header's count that the file does not hold would leave records that
  // were never written between them and the file's end.
  if (IsShort(f)) return Report(f, ErrFileCorrupt);
  const uint32_t base = HeaderCount(f);
  uint64_t newCount = static_cast<uint64_t>(base) + count;
  if (newCount >= kMaxRecordCount ||
      DataEnd(static_cast<uint32_t>(newCount), f->recordLength, f->headerLength) >= 0xFFFFFFFFull)
    return ErrRecordTooLong;
  *first = base + 1;
  f->headerDirtyBeforeAppend = f->headerDirty;
  StoreLe32(f->header + kRecordCount, static_cast<uint32_t>(newCount));
  f->headerDirty = 1;
  // The object holds them from now on: in its cache, or about to be written to the file.
  f->fileRecords = f->recordCount = static_cast<uint32_t>(newCount);
  RecomputeBlockCount(f);
  f->windowRecord = 0;
  f->windowBlock = 0;
  ++f->changeCount;
  return 0;
}

Result DropLastRecords(DbfFile* f, uint32_t count) {
  uint32_t current = HeaderCount(f);
  uint32_t n = count > current ? 0 : current - count;
  StoreLe32(f->header + kRecordCount, n);
  f->fileRecords = std::min(f->fileRecords, n);
  SetReadableCount(f);
  f->headerDirty = f->headerDirtyBeforeAppend;
  RecomputeBlockCount(f);
  f->windowRecord = 0;
  f->windowBlock = 0;
  return 0;
}

Result BlankRecord(DbfFile* f, uint8_t* buffer) {
  std::memset(buffer, ' ', f->recordLength);
  return 0;
}

}  // namespace dbf
