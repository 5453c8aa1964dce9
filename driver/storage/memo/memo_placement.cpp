// Values placed into a new DBT file at the blocks their references already name, so that the
// records of a converted table keep their references and stay valid whichever memo file the
// table's header names: the switch from the old file to the new one is then the header alone.
// Two bits a block say which blocks a value took and where values begin; blocks no value
// takes stay unused until the table is packed, as they were in the source.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

struct MemoPlacement {
  uint16_t fileHandle;
  uint16_t kind;  // kMemoKindLevel3 or kMemoKindLevel4
  uint32_t blockSize;
  uint32_t blockCount;  // of the source: every value lies within
  uint32_t end;         // the block after the last value
  uint8_t* taken;       // a bit a block
  uint8_t* starts;      // a bit a block: a value begins there
  uint8_t* buffer;      // kMemoCopyBufferSize bytes
  PendingValue pending;
  char path[kMaxPath + 1];
};

namespace {

using memo::Report;

bool Bit(const uint8_t* bits, uint32_t i) { return (bits[i / 8] >> (i % 8)) & 1; }
void SetBit(uint8_t* bits, uint32_t i) { bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | (1u << (i % 8))); }

// The blocks a value of length data bytes takes in the target form.
uint64_t BlocksFor(const MemoPlacement* p, uint32_t length) {
  const uint64_t stored =
      uint64_t{length} + (p->kind == kMemoKindLevel3 ? memo::kDbt3TerminatorSize : memo::kValueHeaderSize);
  return (stored + p->blockSize - 1) / p->blockSize;
}

// Claims [block, block + n): inside the source's blocks, past the header block, taken by no
// other value.
Result Claim(MemoPlacement* p, uint32_t block, uint64_t n) {
  if (block == 0 || block + n > p->blockCount) return ErrMemoCorrupt;
  for (uint64_t i = block; i < block + n; ++i)
    if (Bit(p->taken, static_cast<uint32_t>(i))) return ErrMemoCorrupt;
  for (uint64_t i = block; i < block + n; ++i) SetBit(p->taken, static_cast<uint32_t>(i));
  SetBit(p->starts, block);
  if (block + n > p->end) p->end = static_cast<uint32_t>(block + n);
  return 0;
}

// Each piece goes where the last one ended; the first carries the level-4 value header, the
// last the level-3 terminator and the filler to its block's end. Level-3 data cannot hold
// the byte that ends its values.
Result WritePlacedPiece(void* context, uint8_t* buffer, uint32_t count, uint16_t isLast) {
  auto* p = static_cast<MemoPlacement*>(context);
  const bool level3 = p->kind == kMemoKindLevel3;
  if (level3 && count && std::memchr(buffer, memo::kDbt3EndOfValue, count)) return ErrIncompatibleForm;
  const uint32_t headerSize = level3 ? 0 : memo::kValueHeaderSize;
  uint8_t header[memo::kValueHeaderSize];
  if (!level3) memo::StoreDbt4ValueHeader(header, p->pending.remaining + memo::kValueHeaderSize);
  const uint32_t terminator = level3 ? memo::kDbt3TerminatorSize : 0;
  const uint64_t dataEnd =
      uint64_t{p->pending.position} + (p->pending.firstChunk ? headerSize : 0) + count + terminator;
  const uint32_t filler = static_cast<uint32_t>((p->blockSize - dataEnd % p->blockSize) % p->blockSize);
  const memo::ValueEnd end{level3 ? memo::kDbt3Terminator : nullptr, terminator, filler};
  return memo::WritePiece(p->fileHandle, &p->pending, buffer, count, isLast, header, headerSize, end);
}

void Free(MemoPlacement* p) {
  if (p->fileHandle) EngineFileClose(p->fileHandle);
  EngineFree(p->taken);
  EngineFree(p->starts);
  EngineFree(p->buffer);
  EngineFree(p);
}

}  // namespace

Result BeginMemoPlacement(const char* path, uint16_t kind, MemoFile* source, MemoPlacement** out) {
  *out = nullptr;
  uint16_t blockSize = 0;
  uint32_t blockCount = 0;
  if (!memo::FptGeometry(source, &blockSize, &blockCount) || (kind != kMemoKindLevel3 && kind != kMemoKindLevel4) ||
      (kind == kMemoKindLevel3 && blockSize != memo::kDbt3BlockSize) ||
      (kind == kMemoKindLevel4 && blockSize < memo::kDbt4HeaderSize))
    return Report(path, ErrIncompatibleForm);
  auto* p = static_cast<MemoPlacement*>(EngineAllocZeroed(1, sizeof(MemoPlacement)));
  if (!p) return Report(path, ErrNoMemory);
  const uint32_t bitmapBytes = blockCount / 8 + 1;
  p->taken = static_cast<uint8_t*>(EngineAllocZeroed(1, bitmapBytes));
  p->starts = static_cast<uint8_t*>(EngineAllocZeroed(1, bitmapBytes));
  p->buffer = static_cast<uint8_t*>(EngineAlloc(kMemoCopyBufferSize));
  Result r = !p->taken || !p->starts || !p->buffer ? Result{ErrNoMemory} : Result{0};
  if (r == 0 && !memo::CopyPath(p->path, path)) r = ErrInvalidFileName;
  uint16_t openMode = 0;
  if (r == 0) r = memo::OpenFile(path, kOpenReadWrite, kShareExclusive, &p->fileHandle, &openMode);
  if (r) {
    Free(p);
    return Report(path, r);
  }
  p->kind = kind;
  p->blockSize = blockSize;
  p->blockCount = blockCount;
  p->end = 1;
  *out = p;
  return 0;
}

Result PlaceMemoValue(MemoPlacement* p, MemoFile* source, const uint8_t* reference) {
  uint32_t block = 0;
  if (!ParseMemoReference(reference, &block)) return Report(p->path, ErrMemoCorrupt);
  if (block == 0) return 0;
  // Two records may refer to one value: it is placed once.
  if (block < p->blockCount && Bit(p->starts, block)) return 0;
  uint32_t length = 0;
  if (Result r = source->ops->GetValueLength(source, reference, &length)) return r;
  if (Result r = Claim(p, block, BlocksFor(p, length))) return Report(p->path, r);
  memo::BeginValue(&p->pending, block, p->blockSize, length);
  const uint32_t room = p->kind == kMemoKindLevel3 ? 0 : memo::kValueHeaderSize;
  if (Result r = memo::ReadPieces(source, reference, length, room, p->buffer, {p, WritePlacedPiece}))
    return Report(p->path, r);
  return 0;
}

Result FinishMemoPlacement(MemoPlacement* p) {
  uint8_t next[4];
  StoreLe32(next, p->end);
  Result r = memo::WriteAt(p->fileHandle, 0, next, sizeof next);
  if (r == 0 && EngineFileCommit(p->fileHandle) != 0) r = ErrWriteFailed;
  const Result closed = EngineFileClose(p->fileHandle);
  p->fileHandle = 0;
  if (r == 0) r = closed;
  char path[kMaxPath + 1];
  std::strcpy(path, p->path);
  Free(p);
  return r ? Report(path, r) : Result{0};
}

void DiscardMemoPlacement(MemoPlacement* p) {
  if (p) Free(p);
}
