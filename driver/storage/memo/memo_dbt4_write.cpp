// Writing the level-4 DBT form: values take runs of blocks from the free list (the last blocks
// of the first run that is large enough) or from the end of the file, and give them back when
// they are freed or shortened.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

Dbt4Memo* Of(MemoFile* m) { return reinterpret_cast<Dbt4Memo*>(m); }

uint32_t BlocksFor(uint64_t bytes, uint32_t blockSize) {
  return static_cast<uint32_t>((bytes + blockSize - 1) / blockSize);
}

// A file whose blocks are smaller than its header would put the first value over the header.
Result CheckWritable(const Dbt4Memo* d) {
  if (d->readOnly) return ErrWriteFailed;
  return d->blockSize < kDbt4HeaderSize ? Result{ErrMemoVersion} : Result{0};
}

}  // namespace

Result Dbt4StartValue(MemoFile* m, uint32_t length, const uint8_t*, uint8_t* reference) {
  Dbt4Memo* d = Of(m);
  if (NoValue(&d->pending, length, reference)) return 0;
  if (Result r = CheckWritable(d)) return Report(d->path, r);
  const uint64_t stored = uint64_t{length} + kValueHeaderSize;
  if (stored > kMaxFileLength) return Report(d->path, ErrWriteFailed);
  const uint32_t n = BlocksFor(stored, d->blockSize);
  uint32_t first = 0;
  uint16_t reused = 0;
  if (Result r = d->opsTable.AllocateMemoBlocks(d, n, &first, &reused)) return Report(d->path, r);
  StoreMemoReference(reference, first);
  BeginValue(&d->pending, first, d->blockSize, length);
  d->pendingLength = static_cast<uint32_t>(stored);
  d->padRemainder = reused ? 0 : static_cast<uint16_t>(stored % d->blockSize);
  if (d->enciphered) BeginStaging(d);
  return 0;
}

Result Dbt4WriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast) {
  Dbt4Memo* d = Of(m);
  uint8_t header[kValueHeaderSize];
  StoreDbt4ValueHeader(header, d->pendingLength);
  // A value at the end of the file fills its last block, so that the file ends on a block
  // boundary; one in reused blocks is not padded.
  const uint32_t filler = d->padRemainder ? d->blockSize - d->padRemainder : 0;
  if (Result r = WritePiece(d->fileHandle, &d->pending, buffer, count, isLast, header, sizeof header,
                            ValueEnd{nullptr, 0, filler}))
    return Report(d->path, r);
  return 0;
}

Result Dbt4FreeValue(MemoFile* m, const uint8_t* reference) {
  Dbt4Memo* d = Of(m);
  uint32_t block = 0;
  if (!ParseMemoReference(reference, &block)) return Report(d->path, ErrMemoCorrupt);
  if (block == 0) return 0;
  if (Result r = CheckWritable(d)) return Report(d->path, r);
  uint32_t length = 0;
  if (Result r = ReadDbt4Header(d, reference, &block, &length)) return Report(d->path, r);
  const uint32_t n = BlocksFor(uint64_t{length} + kValueHeaderSize, d->blockSize);
  if (Result r = d->opsTable.FreeMemoBlocks(d, n, block)) return Report(d->path, r);
  return 0;
}

// The value keeps its first blocks; those past its new end go back to the free list.
Result Dbt4TruncateValue(MemoFile* m, uint32_t oldLength, uint32_t newLength, const uint8_t* reference,
                         uint8_t* newReference) {
  Dbt4Memo* d = Of(m);
  if (Result r = CheckWritable(d)) return Report(d->path, r);
  uint32_t block = 0, stored = 0;
  if (Result r = ReadDbt4Header(d, reference, &block, &stored)) return Report(d->path, r);
  if (Result r = CheckTruncation(oldLength, newLength, stored)) return Report(d->path, r);
  if (newLength > 0) {
    std::memcpy(newReference, reference, kMemoReferenceSize);
    if (d->enciphered) {
      // The header is enciphered with the rest of the value's first block, which
      // ReadDbt4Header left deciphered.
      StoreDbt4ValueHeader(d->cipherBlock, newLength + kValueHeaderSize);
      if (Result r = WriteEncipheredBlock(d, block, d->cipherBlock)) return Report(d->path, r);
    } else {
      uint8_t header[kValueHeaderSize];
      StoreDbt4ValueHeader(header, newLength + kValueHeaderSize);
      if (Result r = WriteAt(d->fileHandle, block * uint32_t{d->blockSize}, header, sizeof header))
        return Report(d->path, r);
    }
  } else {
    StoreMemoReference(newReference, 0);
  }
  const uint32_t kept = newLength > 0 ? BlocksFor(uint64_t{newLength} + kValueHeaderSize, d->blockSize) : 0;
  const uint32_t had = BlocksFor(uint64_t{oldLength} + kValueHeaderSize, d->blockSize);
  if (had > kept)
    if (Result r = d->opsTable.FreeMemoBlocks(d, had - kept, block + kept)) return Report(d->path, r);
  return 0;
}

// An empty free list and the file one block long.
Result Dbt4Zap(MemoFile* m) {
  Dbt4Memo* d = Of(m);
  d->pending.active = 0;
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  if (d->opsTable.ResetFreeList(d) != 0 || d->opsTable.SaveFreeList(d) != 0 ||
      EngineFileSetSize(d->fileHandle, d->blockSize) != 0)
    return Report(d->path, ErrWriteFailed);
  return 0;
}

}  // namespace memo
