// Writing values into another program's FPT file. There is no free list: a value written again
// keeps its blocks when it still fits in them, else it goes to the next free block and the old
// blocks are abandoned. All numbers in the file are big-endian.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

// The file's header fills its first 512 bytes, whatever the block size: no value goes there.
constexpr uint32_t kHeaderArea = 512;

FptMemo* Of(MemoFile* m) { return reinterpret_cast<FptMemo*>(m); }

uint64_t BlocksFor(uint64_t bytes, uint32_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

uint32_t FirstValueBlock(const FptMemo* d) { return static_cast<uint32_t>(BlocksFor(kHeaderArea, d->blockSize)); }

Result ReadNextFree(const FptMemo* d, uint32_t* nextFree) {
  uint8_t bytes[4];
  if (Result r = ReadAt(d->fileHandle, 0, bytes, sizeof bytes)) return r;
  *nextFree = LoadBe32(bytes);
  return 0;
}

// The blocks of the value a reference names, or 0 when it names none: also a reference that is
// no block number, whose value the new one replaces without reusing anything. A damaged old
// value is the caller's failure.
Result OldBlocks(FptMemo* d, const uint8_t* reference, uint32_t* block, uint64_t* blocks) {
  *blocks = 0;
  if (!ParseMemoReference(reference, block) || *block == 0) return 0;
  uint32_t length = 0;
  if (Result r = d->ops->GetValueLength(reinterpret_cast<MemoFile*>(d), reference, &length)) return r;
  *blocks = BlocksFor(uint64_t{length} + kValueHeaderSize, d->blockSize);
  return 0;
}

// Where a value of n blocks goes: its old blocks when it fits in them and they lie below the
// next free block, else the next free block, which is never below the file's end.
Result Place(FptMemo* d, uint64_t n, const uint8_t* oldReference, uint32_t* first) {
  MemoLock lock(d->fileHandle, d->shared);
  if (Result r = lock.result()) return r;
  uint32_t oldBlock = 0;
  uint64_t oldBlocks = 0;
  if (Result r = OldBlocks(d, oldReference, &oldBlock, &oldBlocks)) return r;
  uint32_t next = d->nextFree;
  if (d->shared)
    if (Result r = ReadNextFree(d, &next)) return r;
  uint32_t at = 0, after = 0;
  if (Result r = AppendBlocks(d->fileHandle, d->blockSize, next, FirstValueBlock(d), n, &at, &after)) return r;
  if (oldBlock && n <= oldBlocks && oldBlock + oldBlocks <= at) {
    *first = oldBlock;
    return 0;
  }
  *first = at;
  if (d->shared) return WriteFptHeader(d, after);
  d->nextFree = after;
  return 0;
}

void StoreValueHeader(uint8_t* header, uint32_t length) {
  StoreBe32(header, kFptValueTypeText);
  StoreBe32(header + kFptValueLengthAt, length);
}

}  // namespace

Result WriteFptHeader(const FptMemo* d, uint32_t nextFree) {
  uint8_t header[kFptHeaderSize] = {};
  StoreBe32(header, nextFree);
  StoreBe16(header + kFptBlockSizeAt, d->blockSize);
  return WriteAt(d->fileHandle, 0, header, sizeof header);
}

Result FptStartValue(MemoFile* m, uint32_t length, const uint8_t* oldReference, uint8_t* reference) {
  FptMemo* d = Of(m);
  if (NoValue(&d->pending, length, reference)) return 0;
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  const uint64_t n = BlocksFor(uint64_t{length} + kValueHeaderSize, d->blockSize);
  uint32_t first = 0;
  if (Result r = Place(d, n, oldReference, &first)) return Report(d->path, r);
  StoreMemoReference(reference, first);
  BeginValue(&d->pending, first, d->blockSize, length);
  d->pendingLength = length;
  return 0;
}

Result FptWriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast) {
  FptMemo* d = Of(m);
  uint8_t header[kValueHeaderSize];
  StoreValueHeader(header, d->pendingLength);
  if (Result r = WritePiece(d->fileHandle, &d->pending, buffer, count, isLast, header, sizeof header, ValueEnd{}))
    return Report(d->path, r);
  return 0;
}

// The value keeps all its blocks; only its header's length changes.
Result FptTruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                        uint8_t* newReference) {
  FptMemo* d = Of(m);
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  uint32_t stored = 0;
  if (Result r = d->ops->GetValueLength(m, reference, &stored)) return r;
  if (Result r = CheckTruncation(oldLength, newLength, stored)) return Report(d->path, r);
  if (newLength == 0) {
    StoreMemoReference(newReference, 0);
    return 0;
  }
  std::memcpy(newReference, reference, kMemoReferenceSize);
  uint32_t block = 0;
  ParseMemoReference(reference, &block);
  uint8_t header[kValueHeaderSize];
  StoreValueHeader(header, newLength);
  if (Result r = WriteAt(d->fileHandle, block * uint32_t{d->blockSize}, header, sizeof header))
    return Report(d->path, r);
  return 0;
}

// The header alone: the first value goes right after it.
Result FptZap(MemoFile* m) {
  FptMemo* d = Of(m);
  d->pending.active = 0;
  const uint32_t first = FirstValueBlock(d);
  if (d->readOnly || WriteFptHeader(d, first) != 0 ||
      EngineFileSetSize(d->fileHandle, first * uint32_t{d->blockSize}) != 0)
    return Report(d->path, ErrWriteFailed);
  d->nextFree = first;
  return 0;
}

}  // namespace memo
