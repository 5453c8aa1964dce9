#include "cursor/record_modify.h"

#include <cstring>

#include "cursor/filter_list.h"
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
  if (Result r = ResolveChangeRecord(c, &n)) return r;
  ChangeLock lock;
  if (Result r = LockChangeRecord(c, n, &lock)) return r;
  DbfFile* f = c->file;
  uint8_t* stored = nullptr;
  if (Result r = f->ops->GetRecordForUpdate(f, n, &stored, 0)) {
    UnlockChangeRecord(lock, false);
    return r;
  }
  const bool blobs = f->memo != nullptr;
  // The stored record as it was: the old keys come from it, the BLOB fields keep their
  // references from it, and the old values they replace are freed only once the new record is
  // written. The new record is made up in the stored one, which gets these bytes back when the
  // change is given up.
  uint8_t* old = c->scratchRecord;
  std::memcpy(old, stored, f->recordLength);
  bool keysApplied = false;
  auto fail = [&](Result r) {
    std::memcpy(stored, old, f->recordLength);
    if (keysApplied) UndoKeyChanges(c, n, false);
    static_cast<void>(EndKeyChanges(c, false));
    if (blobs) static_cast<void>(FinishRecordBlobs(c, nullptr, false));
    static_cast<void>(f->ops->ReleaseRecord(f, 0));
    UnlockChangeRecord(lock, false);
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
  // The filters' record sets of the cursors that track the file learn the new record; should
  // it not be written after all, they learn the old one again.
  UpdateTrackingCursors(f, stored, n);
  Result r = f->ops->ReleaseRecord(f, 1);
  const bool written = r == 0;
  if (!written) {
    UpdateTrackingCursors(f, old, n);
    UndoKeyChanges(c, n, false);
  }
  if (Result e = EndKeyChanges(c, written); e && !r) r = e;
  if (blobs) {
    Result freed = FinishRecordBlobs(c, old, written);
    if (r == 0) r = freed;
  }
  UnlockChangeRecord(lock, releaseLock != 0);
  return r;
}
