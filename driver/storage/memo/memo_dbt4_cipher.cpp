// The enciphered level-4 DBT form, the memo file of a protected table: every block of a value,
// its 8-byte header included, is enciphered whole with the table's key, so a value is written
// through a staging block of one block and read a whole block at a time.
#include <algorithm>
#include <cstring>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

Dbt4Memo* Of(MemoFile* m) { return reinterpret_cast<Dbt4Memo*>(m); }

const uint8_t* Key(const Dbt4Memo* d) { return reinterpret_cast<const uint8_t*>(d->tableKey); }

// The staging block is full, or the value ends: it goes to the file enciphered, and starts
// again empty at the next block.
Result WriteStaging(Dbt4Memo* d) {
  PendingValue* v = &d->pending;
  if (uint64_t{v->position} + d->blockSize > kMaxFileLength) return ErrWriteFailed;
  if (cipher::Encipher(d->stagingBlock, d->blockSize, Key(d)) != 0 ||
      WriteAt(d->fileHandle, v->position, d->stagingBlock, d->blockSize) != 0)
    return ErrWriteFailed;
  v->position += d->blockSize;
  std::memset(d->stagingBlock, 0, d->blockSize);
  d->stagingFill = 0;
  return 0;
}

// Passes bytes through the staging block, writing each block as it fills.
Result Stage(Dbt4Memo* d, const uint8_t* bytes, uint32_t count) {
  while (count) {
    const uint32_t n = std::min<uint32_t>(count, d->blockSize - d->stagingFill);
    std::memcpy(d->stagingBlock + d->stagingFill, bytes, n);
    d->stagingFill = static_cast<uint16_t>(d->stagingFill + n);
    bytes += n;
    count -= n;
    if (d->stagingFill == d->blockSize)
      if (Result r = WriteStaging(d)) return r;
  }
  return 0;
}

}  // namespace

void ReleaseCipherState(Dbt4Memo* d) {
  for (uint8_t* block : {d->stagingBlock, d->cipherBlock}) {
    if (block) cipher::Wipe(block, d->blockSize);
    EngineFree(block);
  }
  d->stagingBlock = d->cipherBlock = nullptr;
  cipher::Wipe(d->tableKey, sizeof d->tableKey);
}

Result AllocateCipherBlocks(Dbt4Memo* d) {
  d->stagingBlock = static_cast<uint8_t*>(EngineAllocZeroed(1, d->blockSize));
  d->cipherBlock = static_cast<uint8_t*>(EngineAllocZeroed(1, d->blockSize));
  return d->stagingBlock && d->cipherBlock ? Result{0} : Result{ErrNoMemory};
}

Result ReadDecipheredBlock(Dbt4Memo* d, uint32_t block) {
  const uint64_t start = uint64_t{block} * d->blockSize;
  if (start + d->blockSize > kMaxFileLength) return ErrReadFailed;
  if (Result r = ReadAt(d->fileHandle, static_cast<uint32_t>(start), d->cipherBlock, d->blockSize)) return r;
  cipher::Decipher(d->cipherBlock, d->blockSize, Key(d));
  return 0;
}

Result WriteEncipheredBlock(Dbt4Memo* d, uint32_t block, uint8_t* data) {
  const uint64_t start = uint64_t{block} * d->blockSize;
  if (start + d->blockSize > kMaxFileLength) return ErrWriteFailed;
  cipher::Encipher(data, d->blockSize, Key(d));
  return WriteAt(d->fileHandle, static_cast<uint32_t>(start), data, d->blockSize);
}

void BeginStaging(Dbt4Memo* d) {
  std::memset(d->stagingBlock, 0, d->blockSize);
  d->stagingFill = 0;
}

// The value's bytes (its header, then the data) run on from block to block: the data byte at
// offset lies at 8 + offset from the start of the value's first block. The value's header is
// not read: the caller limits count by the value's length.
Result Dbt4CipherReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                               uint16_t* bytesRead) {
  Dbt4Memo* d = Of(m);
  *bytesRead = 0;
  uint32_t first = 0, fileLength = 0;
  uint64_t start = 0;
  if (!ParseMemoReference(reference, &first)) return Report(d->path, ErrMemoCorrupt);
  if (Result r = LocateValue(d->fileHandle, first, d->blockSize, &start, &fileLength)) return Report(d->path, r);
  uint64_t at = uint64_t{kValueHeaderSize} + offset;
  uint32_t copied = 0;
  while (copied < count) {
    const uint64_t block = first + at / d->blockSize;
    const uint32_t within = static_cast<uint32_t>(at % d->blockSize);
    if (block * d->blockSize >= fileLength) break;
    if (block > UINT32_MAX) return Report(d->path, ErrReadFailed);
    if (Result r = ReadDecipheredBlock(d, static_cast<uint32_t>(block))) return Report(d->path, r);
    const uint32_t n = std::min<uint32_t>(d->blockSize - within, count - copied);
    std::memcpy(buffer + copied, d->cipherBlock + within, n);
    copied += n;
    at += n;
  }
  if (copied == 0) return Report(d->path, ErrMemoCorrupt);
  *bytesRead = static_cast<uint16_t>(copied);
  return 0;
}

// The first piece carries the value header in its room; pieces must bring exactly the length
// StartValue announced, and a failed piece leaves the value unfinished.
Result Dbt4CipherWriteValueData(MemoFile* m, uint8_t* buffer, uint32_t count, uint16_t isLast) {
  Dbt4Memo* d = Of(m);
  PendingValue* v = &d->pending;
  if (!v->active) return Report(d->path, ErrInvalidState);
  if ((!buffer && (count || v->firstChunk)) || count > v->remaining || (isLast && count != v->remaining))
    return Report(d->path, ErrInvalidParameter);
  v->active = 0;
  const uint32_t room = v->firstChunk ? kValueHeaderSize : 0;
  if (room) {
    StoreLe16(buffer, 0xFFFF);
    StoreLe16(buffer + 2, kValueHeaderSize);
    StoreLe32(buffer + 4, d->pendingLength);
  }
  Result r = Stage(d, buffer, room + count);
  // The last block goes out with its unused tail zero.
  if (r == 0 && isLast && d->stagingFill) r = WriteStaging(d);
  if (r) return Report(d->path, r);
  v->remaining -= count;
  v->firstChunk = 0;
  v->active = isLast ? 0 : 1;
  return 0;
}

}  // namespace memo
