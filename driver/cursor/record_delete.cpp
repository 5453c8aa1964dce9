#include "cursor/record_delete.h"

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
  PinnedRecord p;
  if (Result r = PinChangeRecord(c, n, &p)) return r;
  n = p.recNo;
  DbfFile* f = c->file;
  uint8_t* stored = p.stored;
  const uint8_t* old = p.old;
  auto fail = [&](Result r) {
    static_cast<void>(EndKeyChanges(c, false));
    DropChange(c, p);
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
  bool written = false;
  Result r = WriteChange(c, p, &written);
  // A deleted record that the cursor cannot see keeps no lock of the caller's.
  const bool release = written && mark == kDeleteMark && !c->includeDeleted;
  UnlockChangeRecord(p.lock, release);
  return r;
}

}  // namespace

Result CursorDeleteRecord(TableCursor* c, uint32_t n, uint8_t* before) {
  return SetDeletionFlag(c, n, kDeleteMark, before);
}

Result CursorRecallRecord(TableCursor* c, uint32_t n) { return SetDeletionFlag(c, n, kLiveMark, nullptr); }
