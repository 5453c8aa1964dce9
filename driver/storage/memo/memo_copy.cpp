// CopyMemoFrom: the whole-file copy of a memo file for a table whose records were copied from
// another table, so that the block numbers in the copied records stay valid. The target object
// then takes over the copied file's state, whatever its sharing.
#include <cstring>
#include <utility>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

constexpr uint16_t kSharedMode = 64;

// The source must be of this object's kind and form; its file is copied over this one's in
// place. A failed copy leaves this file emptied.
template <typename Memo>
Result CopyFile(MemoFile* m, MemoFile* source) {
  auto* d = reinterpret_cast<Memo*>(m);
  if (!source) return Report(d->path, ErrInvalidParameter);
  uint16_t kind = 0, sourceKind = 0;
  m->ops->GetMemoInfo(m, &kind, nullptr, nullptr);
  if (Result r = source->ops->GetMemoInfo(source, &sourceKind, nullptr, nullptr)) return Report(d->path, r);
  if (sourceKind != kind) return Report(d->path, ErrIncompatibleForm);
  if (source->ops->CopyMemoFrom != m->ops->CopyMemoFrom) return Report(d->path, ErrMemoFileMissing);
  if (d->readOnly) return Report(d->path, ErrWriteFailed);
  const auto* s = reinterpret_cast<const Memo*>(source);
  if (Result r = EngineFileCopy(s->path, kSharedMode, d->path, kSharedMode)) {
    m->ops->ZapMemo(m);
    return Report(d->path, r);
  }
  return 0;
}

}  // namespace

Result Dbt3CopyFrom(MemoFile* m, MemoFile* source) {
  if (Result r = CopyFile<Dbt3Memo>(m, source)) return r;
  auto* d = reinterpret_cast<Dbt3Memo*>(m);
  uint8_t bytes[4];
  if (Result r = ReadAt(d->fileHandle, 0, bytes, sizeof bytes)) return Report(d->path, r);
  d->nextFree = LoadLe32(bytes);
  return 0;
}

// The free list is read again from the copy; when that fails the object keeps no list and
// works on the file's nodes. Enciphered values are copied as they are, so both files must be
// enciphered with the same key, or neither; the blocks of the source's size are had first.
Result Dbt4CopyFrom(MemoFile* m, MemoFile* source) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  const auto* s = reinterpret_cast<const Dbt4Memo*>(source);
  Dbt4Memo blocks{};
  if (source && source->ops->CopyMemoFrom == m->ops->CopyMemoFrom) {
    if (s->enciphered != d->enciphered || std::memcmp(s->tableKey, d->tableKey, sizeof d->tableKey) != 0)
      return Report(d->path, ErrIncompatibleForm);
    blocks.blockSize = s->blockSize;
    if (d->enciphered && s->blockSize != d->blockSize && AllocateCipherBlocks(&blocks) != 0) {
      ReleaseCipherState(&blocks);
      return Report(d->path, ErrNoMemory);
    }
  }
  if (Result r = CopyFile<Dbt4Memo>(m, source)) {
    ReleaseCipherState(&blocks);
    return r;
  }
  d->opsTable.DropFreeList(d);
  if (blocks.stagingBlock) {
    std::swap(d->stagingBlock, blocks.stagingBlock);
    std::swap(d->cipherBlock, blocks.cipherBlock);
    blocks.blockSize = d->blockSize;
    ReleaseCipherState(&blocks);
  }
  d->blockSize = s->blockSize;
  if (Result r = d->opsTable.LoadFreeList(d)) {
    UseDiskFreeList(&d->opsTable);
    return Report(d->path, r);
  }
  return 0;
}

Result FptCopyFrom(MemoFile* m, MemoFile* source) {
  if (Result r = CopyFile<FptMemo>(m, source)) return r;
  auto* d = reinterpret_cast<FptMemo*>(m);
  uint8_t header[8];
  if (Result r = ReadAt(d->fileHandle, 0, header, sizeof header)) return Report(d->path, r);
  d->nextFree = LoadBe32(header);
  d->blockSize = static_cast<uint16_t>(header[6] << 8 | header[7]);
  return d->blockSize ? Result{0} : Report(d->path, ErrMemoVersion);
}

}  // namespace memo
