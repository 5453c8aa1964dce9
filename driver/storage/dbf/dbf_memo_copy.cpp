// Every value of a table copied into a new memo file, the new references kept apart from the
// records until the new file is complete, and written into the records (or the old ones back).
#include <cstring>

#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/dbf/dbf_memo_walk.h"
#include "storage/memo/memo_file.h"

// Moves a table's memo values to another memo file in two phases, so that the records stay
// unchanged while values are copied. CopyMemoValues fills two parallel arrays, the old and new
// block of each field of each record, and StoreMemoReferences later writes either set into the
// records. The caller ends with FreeMemoReferences, also after a failed copy, since the arrays are
// not released on error.
Result CopyMemoValues(DbfFile* f, MemoFile* source, MemoFile* target, MemoReferences* refs) {
  *refs = MemoReferences{};
  refs->records = f->recordCount;
  refs->fields = f->blobFieldCount;
  const uint64_t slots = uint64_t{refs->records} * refs->fields;
  // The product is made in 64 bits because the byte count is passed as 32: 2^30 slots of 4 bytes
  // would already wrap to 0.
  if (slots * sizeof(uint32_t) > 0xFFFFFFFFull) return ErrNoMemory;
  const auto bytes = static_cast<uint32_t>((slots ? slots : 1) * sizeof(uint32_t));
  refs->blocks = static_cast<uint32_t*>(EngineAllocZeroed(1, bytes));
  refs->previous = static_cast<uint32_t*>(EngineAllocZeroed(1, bytes));
  auto* buffer = static_cast<uint8_t*>(EngineAlloc(kMemoCopyBufferSize));
  Result r = refs->blocks && refs->previous && buffer ? Result{0} : Result{ErrNoMemory};
  uint8_t references[dbf::kMaxFields][kMemoReferenceSize];
  for (uint32_t record = 1; r == 0 && record <= refs->records; ++record) {
    uint8_t* image = nullptr;
    if ((r = f->ops->ReadRecord(f, record, &image))) break;
    // The record may move in the cache while values are copied: its references are taken first.
    uint16_t n = 0;
    dbf::ForEachBlobField(f, [&](uint16_t offset) {
      std::memcpy(references[n++], image + offset, kMemoReferenceSize);
      return Result{0};
    });
    // The arrays are laid out by the declared field count, so a walk that finds another number
    // would misplace references.
    if (n != refs->fields) r = ErrInvalidState;
    // With 2 fields per record, record 3 starts at slot (3 - 1) * 2 = 4.
    uint32_t* slot = refs->blocks + size_t{record - 1} * refs->fields;
    uint32_t* before = refs->previous + size_t{record - 1} * refs->fields;
    for (uint16_t i = 0; r == 0 && i < n; ++i) {
      uint32_t block = 0;
      if (!ParseMemoReference(references[i], &block)) r = ErrMemoCorrupt;
      // Block 0 means no value; both slots keep their zero from the allocation.
      if (r || block == 0) continue;
      uint8_t copied[kMemoReferenceSize];
      r = CopyMemoValue(source, references[i], target, copied, buffer);
      if (r == 0) ParseMemoReference(copied, &slot[i]);
      before[i] = block;
    }
  }
  EngineFree(buffer);
  return r;
}

Result StoreMemoReferences(DbfFile* f, const MemoReferences& refs, bool useNew) {
  for (uint32_t record = 1; record <= refs.records; ++record) {
    const uint32_t* before = refs.previous + size_t{record - 1} * refs.fields;
    const uint32_t* after = refs.blocks + size_t{record - 1} * refs.fields;
    bool held = false;
    for (uint16_t i = 0; i < refs.fields; ++i) held = held || before[i] != 0;
    // Records without any value are not opened for update.
    if (!held) continue;
    uint8_t* image = nullptr;
    // An error here leaves earlier records rewritten; a call with useNew false puts their old
    // references back.
    if (Result r = f->ops->GetRecordForUpdate(f, record, &image, 0)) return r;
    uint16_t i = 0;
    dbf::ForEachBlobField(f, [&](uint16_t offset) {
      if (before[i]) StoreMemoReference(image + offset, useNew ? after[i] : before[i]);
      ++i;
      return Result{0};
    });
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
  }
  return 0;
}

void FreeMemoReferences(MemoReferences* refs) {
  EngineFree(refs->blocks);
  EngineFree(refs->previous);
  *refs = MemoReferences{};
}
