/*
 * Moves a cursor over the records and decides whether one may be shown to it. Advance changes the
 * position, by the record set where that covers it and otherwise by one record, while
 * TestCursorSet asks the set about a given number. Both report through inSet whether the set holds
 * the record; CheckedRead takes such a flag and hands it to the filters after testing the delete
 * mark. BeyondEnd compares a number with the file's end.
 */
#include "cursor/checked_read.h"

#include <cstring>

#include "cursor/filter_list.h"
#include "cursor/lock_stamp.h"
#include "cursor/navigation.h"
#include "expr/record_set.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

constexpr uint8_t kDeleteMark = '*';
constexpr int16_t kWaitWithoutLimit = -1;

// What a pinned read gives back on its way out: the record unchanged and the lock it took.
Result Unwind(TableCursor* c, uint32_t n, bool pinned, Result r) {
  if (pinned) c->file->ops->ReleaseRecord(c->file, 0);
  c->tableLock->ops->UnlockRecord(c->tableLock, &n);
  return r;
}

}  // namespace

Result CheckedRead(TableCursor* c, uint32_t n, bool inSet, uint16_t lock, uint8_t* buffer, uint16_t* deleted) {
  if (lock) {
    uint16_t slot = 0;
    if (Result r = c->tableLock->ops->LockRecord(c->tableLock, &n, kWaitWithoutLimit, &slot)) return r;
    // Under a lock the set's earlier answer is dropped, and the filters are evaluated as for a
    // record the set does not cover.
    inSet = false;
  } else if (c->includeDeleted && !buffer && !deleted && !c->filterState) {
    // Neither the caller nor a filter needs the bytes, so the record is not read and its existence
    // is not tested.
    return 0;
  }
  DbfFile* f = c->file;
  uint8_t* record = nullptr;
  Result r = lock ? f->ops->GetRecordForUpdate(f, n, &record, 0) : f->ops->ReadRecord(f, n, &record);
  if (r) return lock ? Unwind(c, n, false, r) : r;
  // The file ended before the record: it is not there (yet), whatever the header counts.
  if (lock && n > f->recordCount) return Unwind(c, n, true, ErrEndOfTable);
  bool marked = record[0] == kDeleteMark;
  if (marked && !c->includeDeleted) return lock ? Unwind(c, n, true, ErrRecordDeleted) : Result{ErrRecordDeleted};
  if (deleted) *deleted = marked ? 1 : 0;
  if (c->filterState) {
    int16_t answer = EvaluateCursorFilters(c, record, n, inSet);
    if (answer == kFilterStop) {
      c->pendingStatus = ErrEndOfTable;
      return lock ? Unwind(c, n, true, ErrEndOfTable) : Result{ErrEndOfTable};
    }
    if (answer == kFilterFail) return lock ? Unwind(c, n, true, ErrRecordFiltered) : Result{ErrRecordFiltered};
  }
  if (buffer) {
    const RightsBlock* rights = c->translation.rights;
    if (rights && !rights->read)
      std::memset(buffer, ' ', CallerRecordSize(c));
    else
      c->ops->GetRecordImage(c, record, buffer);
  }
  if (lock) {
    // Only a stamped record goes back as changed. On success the record lock stays held; it is
    // given back only on the failing paths.
    bool stamped = StampRecordLockField(f, record, false);
    if (Result released = f->ops->ReleaseRecord(f, stamped ? 1 : 0)) return Unwind(c, n, false, released);
  }
  return 0;
}

Result FreshRecordCount(TableCursor* c, uint32_t* count) { return c->file->ops->RefreshRecordCount(c->file, count); }

Result BeyondEnd(TableCursor* c, uint32_t n, bool* beyond) {
  *beyond = false;
  // The known count is tried first: for record 101 with 100 known, a refresh that finds 105 makes
  // the answer false.
  if (n <= c->file->recordCount) return 0;
  uint32_t count = 0;
  if (Result r = FreshRecordCount(c, &count)) return r;
  *beyond = n > count;
  return 0;
}

Result Advance(TableCursor* c, bool forward, bool* inSet) {
  *inSet = false;
  if (RecordSet* set = c->bitmap) {
    // With a highest of 50, a backward step from 51 uses the set, while one from 52 just goes to
    // 51.
    uint32_t n = c->currentRecNo;
    // Records above the set's highest are not covered by it: they are stepped to one by one.
    const bool covered = forward || n == kRecNoBeforeFirst || n - 1 <= set->highest;
    const Result r = !covered ? Result{ErrEndOfTable} : forward ? NextRecord(set, &n) : PreviousRecord(set, &n);
    if (r == 0) {
      c->currentRecNo = n;
      *inSet = true;
      return 0;
    }
    if (r == ErrRecordSetStale) {
      c->ops->RebuildFilterBitmap(c, -1);
    } else if (forward && r == ErrEndOfTable) {
      // Skips to the set's end so that the step below reaches the first uncovered record: from 40
      // with a highest of 50, the next is 51.
      if (c->currentRecNo < set->highest) c->currentRecNo = set->highest;
    } else if (covered) {
      c->currentRecNo = forward ? kRecNoAfterLast : kRecNoBeforeFirst;
      return r;
    }
  }
  c->currentRecNo += forward ? 1 : static_cast<uint32_t>(-1);
  return 0;
}

Result TestCursorSet(TableCursor* c, uint32_t n, bool* inSet) {
  *inSet = false;
  // A record the set does not cover is read and evaluated.
  if (!c->bitmap || n > c->bitmap->highest) return 0;
  bool bit = false;
  Result r = TestRecord(c->bitmap, n, &bit);
  if (r == ErrRecordSetStale) {
    c->ops->RebuildFilterBitmap(c, -1);
    // The rebuild may leave no set, and then the record is read and evaluated.
    if (!c->bitmap) return 0;
    r = TestRecord(c->bitmap, n, &bit);
  }
  if (r) return 0;
  if (!bit) return ErrNoCurrentRecord;
  *inSet = true;
  return 0;
}

void FillRecordProps(void* recProps, uint32_t n, uint16_t deleted) {
  if (!recProps) return;
  RecordProps props{};
  auto* out = static_cast<uint8_t*>(recProps);
  // The caller's values are read first, so that fields not set here are kept, and deleted too when
  // it is unknown.
  std::memcpy(&props, out, sizeof props);
  props.sequence = 0;
  props.recNo = n;
  props.status = 0;
  props.reserved = 0;
  if (deleted != kDeletedUnknown) props.deleted = deleted;
  std::memcpy(out, &props, sizeof props);
}

uint16_t CallerRecordSize(const TableCursor* c) {
  return c->translation.mapCount ? c->translation.mapRecordLength : c->layout.recordLength;
}
