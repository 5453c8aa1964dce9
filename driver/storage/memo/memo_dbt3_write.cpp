// Writing the level-3 DBT form. Values are only ever appended: the next free block only grows,
// and a value written again goes to new blocks at the end. A value ends at its first 0x1A, so
// data holding that byte is refused rather than cut when read back.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

Dbt3Memo* Of(MemoFile* m) { return reinterpret_cast<Dbt3Memo*>(m); }

// The first block of a value of n blocks, and the next free block after it.
Result Allocate(Dbt3Memo* d, uint32_t n, uint32_t* first) {
  MemoLock lock(d->fileHandle, d->shared);
  if (Result r = lock.result()) return r;
  uint32_t next = d->nextFree;
  if (d->shared) {
    uint8_t bytes[4];
    if (Result r = ReadAt(d->fileHandle, 0, bytes, sizeof bytes)) return r;
    next = LoadLe32(bytes);
  }
  uint32_t after = 0;
  if (Result r = AppendBlocks(d->fileHandle, kDbt3BlockSize, next, 1, n, first, &after)) return r;
  if (d->shared) return WriteDbt3NextFree(d->fileHandle, after);
  d->nextFree = after;
  return 0;
}

}  // namespace

Result WriteDbt3NextFree(uint16_t handle, uint32_t nextFree) {
  uint8_t bytes[4];
  StoreLe32(bytes, nextFree);
  return WriteAt(handle, 0, bytes, sizeof bytes);
}

Result Dbt3StartValue(MemoFile* m, uint32_t length, const uint8_t*, uint8_t* reference) {
  Dbt3Memo* d = Of(m);
  if (NoValue(&d->pending, length, reference)) return 0;
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  const uint64_t n = (uint64_t{length} + kDbt3TerminatorSize + kDbt3BlockSize - 1) / kDbt3BlockSize;
  if (n * kDbt3BlockSize > kMaxFileLength) return Report(d->path, ErrWriteFailed);
  uint32_t first = 0;
  if (Result r = Allocate(d, static_cast<uint32_t>(n), &first)) return Report(d->path, r);
  StoreMemoReference(reference, first);
  BeginValue(&d->pending, first, kDbt3BlockSize, length);
  d->pendingLength = length + kDbt3TerminatorSize;
  return 0;
}

// The last piece goes down in one write with the terminator and the filler to its block's end.
Result Dbt3WriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast) {
  Dbt3Memo* d = Of(m);
  if (buffer && std::memchr(buffer, kDbt3EndOfValue, count)) {
    d->pending.active = 0;
    return Report(d->path, ErrIncompatibleForm);
  }
  const uint32_t filler = (kDbt3BlockSize - d->pendingLength % kDbt3BlockSize) % kDbt3BlockSize;
  if (Result r = WritePiece(d->fileHandle, &d->pending, buffer, count, isLast, nullptr, 0,
                            ValueEnd{kDbt3Terminator, kDbt3TerminatorSize, filler}))
    return Report(d->path, r);
  return 0;
}

Result Dbt3TruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference, uint8_t*) {
  Dbt3Memo* d = Of(m);
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  uint32_t stored = 0;
  if (Result r = Dbt3GetValueLength(m, reference, &stored)) return r;
  if (Result r = CheckTruncation(oldLength, newLength, stored)) return Report(d->path, r);
  // Another program may end a value with one 0x1A: the two written here stay inside the value.
  if (newLength == stored) return 0;
  uint32_t block = 0;
  ParseMemoReference(reference, &block);
  const uint64_t at = uint64_t{block} * kDbt3BlockSize + newLength;
  if (Result r = WriteAt(d->fileHandle, static_cast<uint32_t>(at), kDbt3Terminator, kDbt3TerminatorSize))
    return Report(d->path, r);
  return 0;
}

// Next free block 1 and the file one block long; a zero-length write sets the length.
Result Dbt3Zap(MemoFile* m) {
  Dbt3Memo* d = Of(m);
  d->pending.active = 0;
  uint32_t at = 0, done = 0;
  if (d->readOnly || WriteDbt3NextFree(d->fileHandle, 1) != 0 ||
      EngineFileSeek(d->fileHandle, kDbt3BlockSize, 0, &at) != 0 ||
      EngineFileWriteCount(d->fileHandle, nullptr, 0, &done) != 0)
    return Report(d->path, ErrWriteFailed);
  if (!d->shared) d->nextFree = 1;
  return 0;
}

}  // namespace memo
