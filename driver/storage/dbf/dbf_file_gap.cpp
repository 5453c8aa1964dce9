// The gap for a record inserted at a place: the records from there on move one place up, and
// back down when the insertion is given up. Each record goes through the file's own record
// access, from the end of the move towards its start, so that none is overwritten before it
// moved.
#include <cstring>

#include "engine/binding.h"
#include "storage/dbf/dbf_file_internal.h"

namespace dbf {
namespace {

// Copies records first .. last (inclusive, first <= last) by `step` places (+1 or -1), in the
// order that keeps every source whole until it is copied; *done counts the records copied.
Result MoveRecords(DbfFile* f, uint32_t first, uint32_t last, int step, uint32_t* done) {
  *done = 0;
  auto* copy = static_cast<uint8_t*>(EngineAlloc(f->recordLength));
  if (!copy) return ErrNoMemory;
  Result r = 0;
  const uint32_t count = last - first + 1;
  for (uint32_t i = 0; i < count && r == 0; ++i) {
    const uint32_t from = step > 0 ? last - i : first + i;
    uint8_t* record = nullptr;
    r = f->ops->ReadRecord(f, from, &record);
    if (r) break;
    std::memcpy(copy, record, f->recordLength);
    uint8_t* target = nullptr;
    r = f->ops->GetRecordForUpdate(f, step > 0 ? from + 1 : from - 1, &target, 0);
    if (r) break;
    std::memcpy(target, copy, f->recordLength);
    r = f->ops->ReleaseRecord(f, 1);
    if (r == 0) ++*done;
  }
  EngineFree(copy);
  return r;
}

}  // namespace

Result OpenGap(DbfFile* f, uint32_t record) {
  const uint32_t count = HeaderCount(f);
  if (record == 0 || record >= count) return ErrInvalidParameter;
  uint32_t done = 0;
  const Result r = MoveRecords(f, record, count - 1, 1, &done);
  // A move that stopped part-way puts the records it moved back in their places.
  if (r && done) {
    uint32_t back = 0;
    static_cast<void>(MoveRecords(f, count - done + 1, count, -1, &back));
  }
  return r;
}

}  // namespace dbf

Result CloseGap(DbfFile* f, uint32_t record) {
  const uint32_t count = dbf::HeaderCount(f);
  if (record == 0 || record >= count) return ErrInvalidParameter;
  uint32_t done = 0;
  return dbf::MoveRecords(f, record + 1, count, -1, &done);
}
