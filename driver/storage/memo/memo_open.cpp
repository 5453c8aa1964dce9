// Opening, flushing, renaming and closing the two DBT memo forms, and their operation tables.
#include <cstring>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "frame/not_offered.h"
#include "storage/memo/memo_internal.h"

namespace {

using memo::CopyPath;
using memo::kDbt3BlockSize;
using memo::kDbt4HeaderSize;
using memo::OpenFile;
using memo::ReadAt;
using memo::Report;

constexpr size_t kDbt4BlockSizeAt = 20;
constexpr size_t kDbt4CipherAt = 22;
// An enciphered block is ciphered in 4-byte words, at least four of them.
constexpr uint16_t kCipherWord = 4;
constexpr uint16_t kMinCipherBlock = 16;

// Closes the file, renames it and opens it again. A failed rename reopens the file under its
// old name, so that the object keeps a working handle; a failed reopen leaves it without one.
template <typename Memo>
Result Rename(MemoFile* m, const char* newPath, uint16_t deleteTarget) {
  auto* d = reinterpret_cast<Memo*>(m);
  char path[kMaxPath + 1];
  if (!CopyPath(path, newPath)) return Report(d->path, ErrInvalidFileName);
  EngineFileClose(d->fileHandle);
  d->fileHandle = 0;
  if (deleteTarget) EngineFileDelete(path);
  Result renamed = EngineFileRename(d->path, path);
  if (renamed == 0) std::strcpy(d->path, path);
  uint16_t mode = 0;
  Result r = OpenFile(d->path, d->readOnly, d->openMode == kFileModeExclusive ? kShareExclusive : kShareShared,
                      &d->fileHandle, &mode);
  if (r) d->fileHandle = 0;
  if (renamed) return Report(d->path, renamed);
  return r ? Report(d->path, r) : Result{0};
}

// Level 3.

// The cached next free block goes back to a file that is not shared.
Result WriteNextFree(const Dbt3Memo* d) {
  if (d->shared || d->readOnly) return 0;
  return memo::WriteDbt3NextFree(d->fileHandle, d->nextFree);
}

Result Dbt3Info(MemoFile*, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize) {
  if (kind) *kind = kMemoKindLevel3;
  if (headerSize) *headerSize = 0;
  if (blockSize) *blockSize = kDbt3BlockSize;
  return 0;
}

// Level 3 never gives blocks back: space returns only when the table is packed.
Result Dbt3FreeValue(MemoFile*, const uint8_t*) { return 0; }

const MemoFileOps kDbt3Ops = {
    .StartValue = memo::Dbt3StartValue,
    .WriteValueData = memo::Dbt3WriteValueData,
    .ReadValueData = memo::Dbt3ReadValueData,
    .GetValueLength = memo::Dbt3GetValueLength,
    .FreeValue = Dbt3FreeValue,
    .CloseMemo = memo::CloseWritingCachedState<Dbt3Memo, WriteNextFree>,
    .ZapMemo = memo::Dbt3Zap,
    .TruncateValue = memo::Dbt3TruncateValue,
    .FlushMemo = memo::FlushCachedState<Dbt3Memo, WriteNextFree>,
    .GetMemoInfo = Dbt3Info,
    .CopyMemoFrom = memo::Dbt3CopyFrom,
    .RenameMemo = Rename<Dbt3Memo>,
};

// Level 4.

Result Dbt4Flush(MemoFile* m) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  if (Result r = d->opsTable.SaveFreeList(d)) return Report(d->path, r);
  return 0;
}

// A failed write of the free list is not reported at close.
Result Dbt4Close(MemoFile* m) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  d->opsTable.SaveFreeList(d);
  memo::Discard(d);
  return 0;
}

Result Dbt4Info(MemoFile* m, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  if (kind) *kind = kMemoKindLevel4;
  if (headerSize) *headerSize = memo::kValueHeaderSize;
  if (blockSize) *blockSize = d->blockSize;
  return 0;
}

// Slots 1 and 2 are set at open: the plain reads and writes, or the enciphered ones.
const MemoFileOps kDbt4Ops = {
    .StartValue = memo::Dbt4StartValue,
    .WriteValueData = NotOffered,
    .ReadValueData = NotOffered,
    .GetValueLength = memo::Dbt4GetValueLength,
    .FreeValue = memo::Dbt4FreeValue,
    .CloseMemo = Dbt4Close,
    .ZapMemo = memo::Dbt4Zap,
    .TruncateValue = memo::Dbt4TruncateValue,
    .FlushMemo = Dbt4Flush,
    .GetMemoInfo = Dbt4Info,
    .CopyMemoFrom = memo::Dbt4CopyFrom,
    .RenameMemo = Rename<Dbt4Memo>,
};

}  // namespace

Result OpenDbt3Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out) {
  *out = nullptr;
  memo::PendingMemo<Dbt3Memo> d;
  if (Result r = d.Begin(path, readOnly, shareMode, shared)) return Report(path, r);
  d->ops = &kDbt3Ops;
  if (!d->shared) {
    uint8_t bytes[4];
    if (Result r = ReadAt(d->fileHandle, 0, bytes, sizeof bytes)) return Report(path, r);
    d->nextFree = LoadLe32(bytes);
  }
  *out = d.Keep();
  return 0;
}

Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, const uint16_t* tableKey,
                    MemoFile** out) {
  *out = nullptr;
  memo::PendingMemo<Dbt4Memo> d;
  if (Result r = d.Begin(path, readOnly, shareMode, shared)) return Report(path, r);
  d->opsTable.common = kDbt4Ops;
  d->ops = &d->opsTable.common;
  if (d->shared)
    memo::UseDiskFreeList(&d->opsTable);
  else
    memo::UseMemoryFreeList(&d->opsTable);
  uint8_t header[kDbt4HeaderSize];
  if (Result r = ReadAt(d->fileHandle, 0, header, sizeof header)) return Report(path, r);
  d->blockSize = LoadLe16(header + kDbt4BlockSizeAt);
  d->enciphered = header[kDbt4CipherAt] ? 1 : 0;
  // A value header takes the start of its first block.
  if (d->blockSize < memo::kValueHeaderSize ||
      (d->enciphered && (d->blockSize < kMinCipherBlock || d->blockSize % kCipherWord != 0)))
    return Report(path, ErrMemoVersion);
  if (!d->enciphered) {
    d->opsTable.common.ReadValueData = memo::Dbt4ReadValueData;
    d->opsTable.common.WriteValueData = memo::Dbt4WriteValueData;
  } else {
    // Without the table's key the values cannot be read, nor written so that others can.
    if (!tableKey || cipher::IsZeroKey(reinterpret_cast<const uint8_t*>(tableKey))) return Report(path, ErrBadPassword);
    if (Result r = memo::AllocateCipherBlocks(d.get())) return Report(path, r);
    std::memcpy(d->tableKey, tableKey, sizeof d->tableKey);
    d->opsTable.common.ReadValueData = memo::Dbt4CipherReadValueData;
    d->opsTable.common.WriteValueData = memo::Dbt4CipherWriteValueData;
  }
  if (Result r = d->opsTable.LoadFreeList(d.get())) return Report(path, r);
  *out = d.Keep();
  return 0;
}
