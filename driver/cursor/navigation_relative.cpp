// Moving by a number of visible records, and measuring such a move.
#include <cstdlib>

#include "cursor/checked_read.h"
#include "cursor/navigation.h"
#include "storage/dbf/dbf_file.h"

namespace {

void Report(int32_t* moved, int64_t steps) {
  if (moved) *moved = static_cast<int32_t>(steps);
}

// Deleted records hidden or filters installed: one step at a time.
Result StepWise(TableCursor* c, int32_t k, uint16_t lock, uint8_t* buffer, void* recProps, int32_t* moved) {
  bool forward = k > 0;
  int64_t steps = std::llabs(static_cast<int64_t>(k));
  for (int64_t i = 0; i < steps; ++i) {
    Result r = forward ? GetNextRecord(c, 0, nullptr, nullptr) : GetPriorRecord(c, 0, nullptr, nullptr);
    if (r) {
      Report(moved, forward ? i : -i);
      return r;
    }
  }
  Report(moved, k);
  if (!lock && !buffer && !recProps) return 0;
  Result r = GetRecord(c, lock, buffer, recProps);
  if (r != ErrRecordDeleted && r != ErrNoCurrentRecord) return r;
  // The record went out of sight since it was passed: the next one in the direction of travel.
  r = forward ? GetNextRecord(c, lock, buffer, recProps) : GetPriorRecord(c, lock, buffer, recProps);
  if (r == ErrBeginOfTable || r == ErrEndOfTable) Report(moved, forward ? k - 1 : k + 1);
  return r;
}

// Every record visible: the target is computed. A crack before the current record counts as
// the first forward step. The steps reported are those that landed on a record, also when the
// target lies beyond an end.
Result Direct(TableCursor* c, int32_t k, uint16_t lock, uint8_t* buffer, void* recProps, int32_t* moved) {
  int64_t base = c->currentRecNo;
  if (c->currentRecNo == kRecNoAfterLast) {
    uint32_t count = 0;
    if (Result r = FreshRecordCount(c, &count)) return r;
    base = static_cast<int64_t>(count) + 1;
  } else if (c->pendingStatus && k > 0) {
    base -= 1;
  }
  c->pendingStatus = 0;
  int64_t target = base + k;
  if (target < 1) {
    Report(moved, base > 1 ? -(base - 1) : 0);
    c->currentRecNo = kRecNoBeforeFirst;
    return GetRecord(c, lock, buffer, recProps);
  }
  uint32_t count = c->file->recordCount;
  if (target > count)
    if (Result r = FreshRecordCount(c, &count)) return r;
  if (target > count) {
    Report(moved, static_cast<int64_t>(count) > base ? count - base : 0);
    c->currentRecNo = kRecNoAfterLast;
    return GetRecord(c, lock, buffer, recProps);
  }
  Report(moved, k);
  c->currentRecNo = static_cast<uint32_t>(target);
  return GetRecord(c, lock, buffer, recProps);
}

}  // namespace

Result GetRelativeRecord(TableCursor* c, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                         int32_t* moved) {
  Report(moved, 0);
  if (c->currentRecNo == kRecNoBeforeFirst && offset <= 0) return ErrBeginOfTable;
  if (c->currentRecNo == kRecNoAfterLast && offset >= 0) return ErrEndOfTable;
  if (offset == 0) return GetRecord(c, lock, buffer, recProps);
  if (!IsSimpleWalk(c)) return StepWise(c, offset, lock, buffer, recProps, moved);
  return Direct(c, offset, lock, buffer, recProps, moved);
}

Result MoveRelative(TableCursor* c, int16_t offset, uint8_t* buffer, int16_t* moved) {
  uint32_t start = c->currentRecNo;
  int32_t steps = 0;
  Result r = GetRelativeRecord(c, offset, 0, buffer, nullptr, &steps);
  c->currentRecNo = start;
  c->pendingStatus = 0;
  if (moved) *moved = static_cast<int16_t>(steps);
  return r;
}
