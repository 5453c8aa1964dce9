#include "cursor/record_modify.h"

#include "cursor/lock_stamp.h"
#include "cursor/order_upkeep.h"
#include "cursor/record_blobs.h"
#include "cursor/record_change.h"
#include "storage/dbf/dbf_file.h"

namespace {
constexpr uint8_t kDeleteMark = '*';
}  // namespace

Result CursorModifyRecord(TableCursor* c, uint32_t n, const uint8_t* record, uint16_t keepPosition,
                          uint16_t releaseLock) {
  if (!record) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && (!rights->modify || !rights->read)) return ErrNoTableRight;
  PinnedRecord p;
  if (Result r = PinChangeRecord(c, n, &p)) return r;
  n = p.recNo;
  DbfFile* f = c->file;
  uint8_t* stored = p.stored;
  // The stored record as it was: besides the old keys, the BLOB fields keep their references
  // from it, and the old values they replace are freed only once the new record is written.
  const uint8_t* old = p.old;
  const bool blobs = f->memo != nullptr;
  bool keysApplied = false;
  auto fail = [&](Result r) {
    if (keysApplied) UndoKeyChanges(c, n, false);
    static_cast<void>(EndKeyChanges(c, false));
    if (blobs) static_cast<void>(FinishRecordBlobs(c, nullptr, false));
    DropChange(c, p);
    return r;
  };
  if (stored[0] == kDeleteMark && !c->includeDeleted) return fail(ErrRecordDeleted);
  c->currentRecNo = n;
  if (blobs)
    if (Result r = CheckRecordBlobs(c, record, old)) return fail(r);
  c->ops->PutRecordImage(c, record, stored);
  if (!c->suppressLockStamp) StampChangedLockField(f, old, stored);
  if (Result r = BeginKeyChanges(c, n, old, stored)) return fail(r);
  if (Result r = ApplyKeyChanges(c, n, keepPosition, false)) return fail(r);
  keysApplied = true;
  if (blobs) {
    if (Result r = CommitRecordBlobs(c, record, old)) return fail(r);
    PlaceRecordBlobs(c, record, old, stored);
  }
  bool written = false;
  Result r = WriteChange(c, p, &written);
  if (blobs) {
    Result freed = FinishRecordBlobs(c, old, written);
    if (r == 0) r = freed;
  }
  UnlockChangeRecord(p.lock, releaseLock != 0);
  return r;
}
