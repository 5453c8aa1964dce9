// The bulk append (slot 13): a run of records already counted by AppendRecords written in one
// call. A file the cache owns takes them into its cached blocks, whole runs at a time; a shared
// file gets them straight from memory in large writes, so that a failure leaves exactly the
// records that reached the file; an enciphered table's go one by one through the record access,
// which enciphers them. Either way a failure gives back the records not written, so
// the count never claims a record the file does not hold.
#include <algorithm>
#include <cstring>

#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

constexpr uint32_t kDirectChunk = 1u << 20;

const uint8_t* Source(const uint8_t* records, const uint8_t* const* pointers, uint32_t i, uint32_t length) {
  return pointers ? pointers[i] : records + static_cast<size_t>(i) * length;
}

// Through the cache: block by block, a record that straddles split across the block end.
Result WriteCached(DbfFile* f, uint32_t first, const uint8_t* records, const uint8_t* const* pointers, uint32_t count,
                   uint32_t* written) {
  const uint32_t length = f->recordLength, blockSize = BlockSize(f);
  const uint64_t position = RecordOffset(first, length, f->headerLength);
  uint32_t block = static_cast<uint32_t>(position / blockSize + 1);
  uint32_t offset = static_cast<uint32_t>(position % blockSize);
  uint8_t* data = nullptr;
  if (Result r = TakeBlock(f, block, &data, true)) return r;
  auto nextBlock = [&]() -> Result {
    if (Result r = EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle)) return r;
    offset = 0;
    return TakeBlock(f, ++block, &data, true);
  };
  uint32_t i = 0;
  while (i < count) {
    const uint32_t fit = (blockSize - offset) / length;
    if (fit && !pointers) {
      // Whole records that fit in this block, in one copy.
      const uint32_t n = std::min(fit, count - i);
      std::memcpy(data + offset, records + static_cast<size_t>(i) * length, static_cast<size_t>(n) * length);
      offset += n * length;
      i += n;
      *written = i;
    } else if (fit) {
      std::memcpy(data + offset, pointers[i], length);
      offset += length;
      *written = ++i;
    } else {
      const uint8_t* src = Source(records, pointers, i, length);
      const uint32_t head = blockSize - offset;
      std::memcpy(data + offset, src, head);
      if (Result r = nextBlock()) return r;
      std::memcpy(data, src + head, length - head);
      offset = length - head;
      *written = ++i;
    }
    if (offset == blockSize && i < count)
      if (Result r = nextBlock()) return r;
  }
  return EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle);
}

// Straight to the file in chunks; *written counts the records wholly written.
Result WriteDirect(DbfFile* f, uint32_t first, const uint8_t* records, const uint8_t* const* pointers, uint32_t count,
                   uint32_t* written) {
  const uint32_t length = f->recordLength;
  const uint32_t perChunk = std::max<uint32_t>(1, kDirectChunk / length);
  uint8_t* gather = nullptr;
  if (pointers) {
    gather = static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(std::min(perChunk, count)) * length));
    if (!gather) return ErrNoMemory;
  }
  Result r = 0;
  for (uint32_t i = 0; i < count && r == 0;) {
    const uint32_t n = std::min(perChunk, count - i);
    const uint8_t* from = records + static_cast<size_t>(i) * length;
    if (pointers) {
      for (uint32_t k = 0; k < n; ++k) std::memcpy(gather + static_cast<size_t>(k) * length, pointers[i + k], length);
      from = gather;
    }
    const uint64_t at = RecordOffset(first + i, length, f->headerLength);
    if (WriteAt(f->fileHandle, at, from, n * length) != 0) {
      r = ErrWriteFailed;
      break;
    }
    i += n;
    *written = i;
  }
  if (gather) EngineFree(gather);
  return r;
}

// One record at a time through the file's own record access, which enciphers the records of
// an enciphered table on their way to the file.
Result WriteEach(DbfFile* f, uint32_t first, const uint8_t* records, const uint8_t* const* pointers, uint32_t count,
                 uint32_t* written) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* target = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, first + i, &target, 0)) return r;
    std::memcpy(target, Source(records, pointers, i, f->recordLength), f->recordLength);
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
    *written = i + 1;
  }
  return 0;
}

}  // namespace

Result WriteNewRecords(DbfFile* f, uint32_t* record, const uint8_t* records, uint32_t* count,
                       const uint8_t* const* pointers) {
  if (!record || !count) return ErrInvalidParameter;
  const uint32_t wanted = *count;
  *count = 0;
  if (f->failed) return ErrFileUnusable;
  if (f->readOnly) return ErrReadOnlyTable;
  if (wanted == 0) return 0;
  if (!records && !pointers) return ErrInvalidParameter;
  const uint32_t first = *record;
  if (first == 0 || static_cast<uint64_t>(first) + wanted - 1 > HeaderCount(f)) return ErrInvalidParameter;
  f->readAheadHint = 1;
  f->writeBehindHint = 1;
  const bool shared = !UsesCacheOnly(f);
  uint32_t written = 0;
  Result r = 0;
  if (f->enciphered) {
    r = WriteEach(f, first, records, pointers, wanted, &written);
  } else if (shared) {
    EngineCacheDropFile(f->cacheKey);
    r = WriteDirect(f, first, records, pointers, wanted, &written);
  } else {
    r = WriteCached(f, first, records, pointers, wanted, &written);
  }
  if (written < wanted) {
    const uint16_t headerDirty = f->headerDirty;
    DropLastRecords(f, wanted - written);
    if (written) f->headerDirty = headerDirty;
  }
  if (written) f->dataDirty = 1;
  if (shared && !f->enciphered) {
    // The header follows the records, so that it never counts one that is not there; the
    // end-of-file byte follows the last record written.
    if (written) {
      const uint8_t eof = kEofByte;
      const uint64_t end = DataEnd(HeaderCount(f), f->recordLength, f->headerLength);
      Result e = WriteAt(f->fileHandle, end, &eof, 1);
      if (e == 0) e = WriteHeader(f);
      if (e == 0) {
        f->headerDirty = 0;
        f->dataDirty = 0;
      } else if (r == 0) {
        r = ErrWriteFailed;
      }
    }
    EngineCacheDropFile(f->cacheKey);
    if (r) {
      f->failed = 1;
      r = Report(f, r);
    }
  }
  *count = written;
  if (written) *record = first + written - 1;
  f->windowRecord = 0;
  f->windowBlock = 0;
  ++f->changeCount;
  return r;
}

}  // namespace dbf
