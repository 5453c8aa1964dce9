// Walking the table in key order: the next and prior record of an order (within its range,
// skipping what the cursor hides), the current record, relative moves, block reads and counts.
// Records are read through the cursor's GetRecordAt, so soft delete, filters, locks and rights
// apply as in natural order.
#include <cstdlib>

#include "cursor/order_internal.h"
#include "cursor/table_cursor.h"

namespace order {
namespace {

constexpr uint64_t kMaxBlockBytes = 65536;

bool Hidden(Result r) { return r == ErrRecordDeleted || r == ErrNoCurrentRecord; }

Result Step(IndexOrder* o, int32_t count) {
  int32_t moved = 0;
  return o->tag->ops->Skip(o->tag, PathOf(o), count, &moved);
}

// From the entry the order stands on, the first one the cursor delivers in that direction:
// hidden records are stepped over within the range. A lock is taken only on the record that
// is delivered, read once more with it.
Result ReadVisible(IndexOrder* o, bool forward, uint16_t lock, uint8_t* buffer, void* recProps) {
  if (IsPlainWalk(o)) return ReadCurrent(o, lock, buffer, recProps);
  for (;;) {
    Result r = lock ? ReadCurrent(o, 0, nullptr, nullptr) : ReadCurrent(o, 0, buffer, recProps);
    if (r == 0 && lock) r = ReadCurrent(o, lock, buffer, recProps);
    if (r == ErrEndOfTable) o->pendingStatus = ErrEndOfTable;
    if (!Hidden(r)) return r;
    if ((r = Step(o, forward ? 1 : -1))) return r;
    if ((r = CheckRange(o))) return r;
  }
}

// At the end of a walk another cursor's change may have put a key after the one the order
// passed last: when that entry is gone, the entry after it is the answer.
void RelocateAfterLast(IndexOrder* o) {
  bool lost = false;
  const Result r = Relocate(o, &lost);
  if (r == 0 && lost)
    o->pendingStatus = ErrNoCurrentRecord;
  else
    PathOf(o)->entry = kEntryAfterLast;
}

// One visible step without delivering the record; counted when it lands on a record.
Result CountedStep(IndexOrder* o, bool forward, bool* counted) {
  *counted = false;
  Result r = Step(o, forward ? 1 : -1);
  if (r == 0) r = CheckRange(o);
  if (r || IsPlainWalk(o)) {
    *counted = r == 0;
    return r;
  }
  r = ReadCurrent(o, 0, nullptr, nullptr);
  if (r == ErrEndOfTable) o->pendingStatus = ErrEndOfTable;
  if (Hidden(r)) return 0;
  *counted = r == 0;
  return r;
}

}  // namespace

Result GetNextRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps) {
  TagPath* p = PathOf(o);
  if (p->entry == kEntryAfterLast) {
    o->pendingStatus = 0;
    if (TagChanged(o)) RelocateAfterLast(o);
    if (o->pendingStatus != ErrNoCurrentRecord) return ErrEndOfTable;
  } else if (p->entry == kEntryBeforeFirst) {
    if (Result r = GoFirstKey(o)) return r;
    o->pendingStatus = ErrBeginOfTable;
  } else if (TagChanged(o)) {
    bool lost = false;
    const Result r = Relocate(o, &lost);
    if (r) return r;
    if (lost) o->pendingStatus = ErrNoCurrentRecord;
  }
  // On a crack the order stands on the answer already: the step of 0 reads its entry afresh.
  const int32_t step = o->pendingStatus ? 0 : 1;
  o->pendingStatus = 0;
  if (Result r = Step(o, step)) return r;
  if (Result r = CheckRange(o)) {
    if (r != ErrBeginOfTable) return r;
    if ((r = GoFirstKey(o))) return r;
  }
  return ReadVisible(o, true, lock, buffer, recProps);
}

Result GetPriorRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps) {
  TagPath* p = PathOf(o);
  o->pendingStatus = 0;
  if (p->entry == kEntryBeforeFirst) return ErrBeginOfTable;
  bool atLast = p->entry == kEntryAfterLast;
  if (!atLast && TagChanged(o)) {
    bool lost = false;
    const Result r = Relocate(o, &lost);
    if (r && r != ErrEndOfTable) return r;
    atLast = r == ErrEndOfTable;
  }
  if (Result r = atLast ? GoLastKey(o) : Step(o, -1)) return r;
  if (Result r = CheckRange(o)) {
    if (r != ErrEndOfTable) return r;
    if ((r = GoLastKey(o))) return r;
  }
  return ReadVisible(o, false, lock, buffer, recProps);
}

Result GetRecord(IndexOrder* o, uint16_t lock, uint8_t* buffer, void* recProps) {
  if (Result r = CheckPosition(o)) return r;
  return ReadCurrent(o, lock, buffer, recProps);
}

Result GetRelativeRecord(IndexOrder* o, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                         int32_t* moved) {
  if (moved) *moved = 0;
  if (offset == 0) return GetRecord(o, lock, buffer, recProps);
  const bool forward = offset > 0;
  const uint32_t steps = forward ? static_cast<uint32_t>(offset) : 0u - static_cast<uint32_t>(offset);
  Result r = forward ? GetNextRecord(o, 0, nullptr, nullptr) : GetPriorRecord(o, 0, nullptr, nullptr);
  if (r) return r;
  uint32_t counted = 1;
  if (IsPlainWalk(o) && !o->rangeActive) {
    int32_t passed = 0;
    if (steps > 1) {
      const int32_t rest = static_cast<int32_t>(steps - 1);
      r = o->tag->ops->Skip(o->tag, PathOf(o), forward ? rest : -rest, &passed);
      counted += static_cast<uint32_t>(std::abs(passed));
    }
  } else {
    while (r == 0 && counted < steps) {
      bool step = false;
      r = CountedStep(o, forward, &step);
      if (step) ++counted;
    }
  }
  if (moved) *moved = forward ? static_cast<int32_t>(counted) : -static_cast<int32_t>(counted);
  if (r || (!lock && !buffer && !recProps)) return r;
  r = ReadCurrent(o, lock, buffer, recProps);
  if (!Hidden(r)) return r;
  // The record went out of sight meanwhile: the next visible one in the same direction.
  return forward ? GetNextRecord(o, lock, buffer, recProps) : GetPriorRecord(o, lock, buffer, recProps);
}

Result MoveRelative(IndexOrder* o, int16_t count, int16_t* moved) {
  int32_t passed = 0;
  const Result r = GetRelativeRecord(o, count, 0, nullptr, nullptr, &passed);
  if (moved) *moved = static_cast<int16_t>(passed);
  return r;
}

Result ReadRecordBlock(IndexOrder* o, uint32_t* count, uint8_t* buffer, uint32_t, const uint32_t* list) {
  if (!count) return ErrInvalidParameter;
  if (list) return ErrNotSupported;
  TableCursor* c = o->cursor;
  uint16_t size = 0;
  if (Result r = c->ops->GetRecordSize(c, &size)) return r;
  if (uint64_t{*count} * size > kMaxBlockBytes) return ErrRecordTooLong;
  const uint32_t wanted = *count;
  for (uint32_t i = 0; i < wanted; ++i) {
    if (Result r = GetNextRecord(o, 0, buffer ? buffer + static_cast<size_t>(i) * size : nullptr, nullptr)) {
      *count = i;
      return r;
    }
  }
  return 0;
}

Result CountRecords(IndexOrder* o, uint32_t* count) {
  if (!count) return ErrInvalidParameter;
  TableCursor* c = o->cursor;
  // A production tag without a FOR condition keys every record once.
  if (DescWord(o, kIndexDescMaintained) && !DescWord(o, kIndexDescUnique) && !DescWord(o, kIndexDescSubset) &&
      !o->rangeActive)
    return c->ops->CountVisibleRecords(c, count);
  SavedPosition saved;
  SavePosition(o, &saved);
  SetToBegin(o);
  uint32_t n = 0;
  Result r = 0;
  while ((r = GetNextRecord(o, 0, nullptr, nullptr)) == 0) ++n;
  RestorePosition(o, saved);
  if (r != ErrEndOfTable) return r;
  *count = n;
  return 0;
}

}  // namespace order
