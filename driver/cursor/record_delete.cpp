#include "cursor/record_delete.h"

#include <cstring>

#include "cursor/filter_list.h"
#include "cursor/lock_stamp.h"
#include "cursor/order_upkeep.h"
#include "cursor/record_change.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint8_t kDeleteMark = '*';
constexpr uint8_t kLiveMark = ' ';

// Sets the record's deletion flag to mark and stamps its lock field; the keys follow before
// the record is written.
Result SetDeletionFlag(TableCursor* c, uint32_t n, uint8_t mark, uint8_t* before) {
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->remove) return ErrNoTableRight;
  if (Result r = ResolveChangeRecord(c, &n)) return r;
  ChangeLock lock;
  if (Result r = LockChangeRecord(c, n, &lock)) return r;
  DbfFile* f = c->file;
  uint8_t* stored = nullptr;
  if (Result r = f->ops->GetRecordForUpdate(f, n, &stored, 0)) {
    UnlockChangeRecord(lock, false);
    return r;
  }
  // The record as it was: its keys are the old ones, and the stored record gets these bytes
  // back when the change is given up.
  uint8_t* old = c->scratchRecord;
  std::memcpy(old, stored, f->recordLength);
  auto fail = [&](Result r) {
    std::memcpy(stored, old, f->recordLength);
    static_cast<void>(EndKeyChanges(c, false));
    static_cast<void>(f->ops->ReleaseRecord(f, 0));
    UnlockChangeRecord(lock, false);
    return r;
  };
  const bool deleted = old[0] == kDeleteMark;
  if (mark == kDeleteMark && deleted && !c->includeDeleted) return fail(ErrRecordDeleted);
  if (mark == kLiveMark && (!deleted || !c->includeDeleted)) return fail(ErrInvalidState);
  c->currentRecNo = n;
  stored[0] = mark;
  StampRecordLockField(f, stored, true);
  if (Result r = BeginKeyChanges(c, n, old, stored)) return fail(r);
  if (Result r = ApplyKeyChanges(c, n, 0, false)) return fail(r);
  if (before) c->ops->GetRecordImage(c, old, before);
  UpdateTrackingCursors(f, stored, n);
  Result r = f->ops->ReleaseRecord(f, 1);
  const bool written = r == 0;
  if (!written) {
    UpdateTrackingCursors(f, old, n);
    UndoKeyChanges(c, n, false);
  }
  if (Result e = EndKeyChanges(c, written); e && !r) r = e;
  // A deleted record that the cursor cannot see keeps no lock of the caller's.
  const bool release = written && mark == kDeleteMark && !c->includeDeleted;
  UnlockChangeRecord(lock, release);
  return r;
}

}  // namespace

Result CursorDeleteRecord(TableCursor* c, uint32_t n, uint8_t* before) {
  return SetDeletionFlag(c, n, kDeleteMark, before);
}

Result CursorRecallRecord(TableCursor* c, uint32_t n) { return SetDeletionFlag(c, n, kLiveMark, nullptr); }
