// Opening, flushing, renaming and closing the two DBT memo forms, and their operation tables.
#include <cstring>

#include "engine/binding.h"
#include "frame/byte_order.h"
#include "storage/memo/memo_internal.h"

namespace {

using memo::CopyPath;
using memo::OpenFile;
using memo::ReadAt;
using memo::Report;

using memo::kDbt3BlockSize;
using memo::kDbt4HeaderSize;
constexpr size_t kDbt4BlockSizeAt = 20;
constexpr size_t kDbt4CipherAt = 22;

template <typename... A>
Result NotBuilt(MemoFile*, A...) {
  return ErrNotSupported;
}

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
  Result r = OpenFile(d->path, d->readOnly, d->openMode == 16 ? 1 : 0, &d->fileHandle, &mode);
  if (r) d->fileHandle = 0;
  if (renamed) return Report(d->path, renamed);
  return r ? Report(d->path, r) : Result{0};
}

// Level 3.

// The cached next free block goes back to a file that is not shared.
Result WriteNextFree(Dbt3Memo* d) {
  if (d->shared || d->readOnly) return 0;
  uint8_t bytes[4];
  StoreLe32(bytes, d->nextFree);
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(d->fileHandle, 0, 0, &at) != 0 || EngineFileWriteCount(d->fileHandle, bytes, 4, &done) != 0 ||
      done != 4)
    return ErrWriteFailed;
  return 0;
}

Result Dbt3Flush(MemoFile* m) {
  auto* d = reinterpret_cast<Dbt3Memo*>(m);
  if (Result r = WriteNextFree(d)) return Report(d->path, r);
  return 0;
}

// A failed write of the cached state is not reported at close.
Result Dbt3Close(MemoFile* m) {
  auto* d = reinterpret_cast<Dbt3Memo*>(m);
  WriteNextFree(d);
  Result r = EngineFileClose(d->fileHandle);
  EngineFree(d);
  return r;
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
    .CloseMemo = Dbt3Close,
    .ZapMemo = memo::Dbt3Zap,
    .TruncateValue = memo::Dbt3TruncateValue,
    .FlushMemo = Dbt3Flush,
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
  d->opsTable.DropFreeList(d);
  EngineFileClose(d->fileHandle);
  EngineFree(d->stagingBlock);
  EngineFree(d);
  return 0;
}

Result Dbt4Info(MemoFile* m, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  if (kind) *kind = kMemoKindLevel4;
  if (headerSize) *headerSize = 8;
  if (blockSize) *blockSize = d->blockSize;
  return 0;
}

// Slots 1 and 2 are set at open: the plain reads and writes, or for an enciphered file none.
const MemoFileOps kDbt4Ops = {
    .StartValue = memo::Dbt4StartValue,
    .WriteValueData = NotBuilt,
    .ReadValueData = NotBuilt,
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
  auto* d = static_cast<Dbt3Memo*>(EngineAllocZeroed(1, sizeof(Dbt3Memo)));
  if (!d) return Report(path, ErrNoMemory);
  d->ops = &kDbt3Ops;
  if (!CopyPath(d->path, path)) {
    EngineFree(d);
    return Report(path, ErrInvalidFileName);
  }
  if (Result r = OpenFile(path, readOnly, shareMode, &d->fileHandle, &d->openMode)) {
    EngineFree(d);
    return Report(path, r);
  }
  d->shared = shared ? 1 : 0;
  d->readOnly = readOnly == 1 ? 1 : 0;
  if (!d->shared) {
    uint8_t bytes[4];
    if (Result r = ReadAt(d->fileHandle, 0, bytes, 4)) {
      EngineFileClose(d->fileHandle);
      EngineFree(d);
      return Report(path, r);
    }
    d->nextFree = LoadLe32(bytes);
  }
  *out = reinterpret_cast<MemoFile*>(d);
  return 0;
}

Result OpenDbt4Memo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, const uint16_t* tableKey,
                    MemoFile** out) {
  *out = nullptr;
  auto* d = static_cast<Dbt4Memo*>(EngineAllocZeroed(1, sizeof(Dbt4Memo)));
  if (!d) return Report(path, ErrNoMemory);
  d->opsTable.common = kDbt4Ops;
  d->ops = &d->opsTable.common;
  d->shared = shared ? 1 : 0;
  if (d->shared) memo::UseDiskFreeList(&d->opsTable);
  else memo::UseMemoryFreeList(&d->opsTable);
  if (!CopyPath(d->path, path)) {
    EngineFree(d);
    return Report(path, ErrInvalidFileName);
  }
  if (Result r = OpenFile(path, readOnly, shareMode, &d->fileHandle, &d->openMode)) {
    EngineFree(d);
    return Report(path, r);
  }
  d->readOnly = readOnly == 1 ? 1 : 0;
  uint8_t header[kDbt4HeaderSize];
  Result r = ReadAt(d->fileHandle, 0, header, sizeof header);
  if (r == 0) {
    d->blockSize = LoadLe16(header + kDbt4BlockSizeAt);
    d->enciphered = header[kDbt4CipherAt] ? 1 : 0;
    // A value header takes 8 bytes of its first block; an enciphered block is ciphered in
    // 4-byte words.
    if (d->blockSize < 8 || (d->enciphered && (d->blockSize < 16 || d->blockSize % 4 != 0))) r = ErrMemoVersion;
  }
  if (r == 0 && !d->enciphered) {
    d->opsTable.common.ReadValueData = memo::Dbt4ReadValueData;
    d->opsTable.common.WriteValueData = memo::Dbt4WriteValueData;
  }
  if (r == 0 && d->enciphered) {
    d->stagingBlock = static_cast<uint8_t*>(EngineAllocZeroed(1, d->blockSize));
    if (!d->stagingBlock) r = ErrNoMemory;
    if (tableKey) std::memcpy(d->tableKey, tableKey, sizeof d->tableKey);
  }
  if (r == 0) r = d->opsTable.LoadFreeList(d);
  if (r) {
    d->opsTable.DropFreeList(d);
    EngineFileClose(d->fileHandle);
    EngineFree(d->stagingBlock);
    EngineFree(d);
    return Report(path, r);
  }
  *out = reinterpret_cast<MemoFile*>(d);
  return 0;
}
