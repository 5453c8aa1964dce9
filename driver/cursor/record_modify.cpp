#include "cursor/record_modify.h"

#include <cstring>

#include "cursor/checked_read.h"
#include "cursor/filter_list.h"
#include "cursor/lock_stamp.h"
#include "cursor/record_blobs.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

constexpr uint8_t kDeleteMark = '*';
constexpr int16_t kWaitWithoutLimit = -1;
constexpr uint16_t kFileExclusive = 1;

// The record a change names: 0 is the current one. A number before the first record or past
// the last moves the cursor there.
Result ResolveRecord(TableCursor* c, uint32_t* n) {
  if (*n == 0) *n = c->currentRecNo;
  if (*n == 0 || *n > INT32_MAX) {
    c->currentRecNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  bool beyond = false;
  if (Result r = BeyondEnd(c, *n, &beyond)) return r;
  if (beyond) {
    c->currentRecNo = kRecNoAfterLast;
    return ErrEndOfTable;
  }
  return 0;
}

}  // namespace

Result CursorModifyRecord(TableCursor* c, uint32_t n, const uint8_t* record, uint16_t, uint16_t releaseLock) {
  if (!record) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && (!rights->modify || !rights->read)) return ErrNoTableRight;
  if (c->orders) return ErrNotSupported;
  if (Result r = ResolveRecord(c, &n)) return r;
  DbfFile* f = c->file;
  TableLock* lock = c->tableLock;
  uint16_t slot = 0;
  bool ownLock = false;
  if (f->shareMode != kFileExclusive) {
    Result r = lock->ops->LockRecord(lock, &n, kWaitWithoutLimit, &slot);
    if (r && r != ErrAlreadyLocked) return r;
    ownLock = r == 0;
  }
  auto unlock = [&](bool release) {
    if (!ownLock && !release) return;
    if (slot)
      lock->ops->UnlockRecordAt(lock, slot);
    else
      lock->ops->UnlockRecord(lock, &n);
  };
  uint8_t* stored = nullptr;
  if (Result r = f->ops->GetRecordForUpdate(f, n, &stored, 0)) {
    unlock(false);
    return r;
  }
  const bool blobs = f->memo != nullptr;
  auto fail = [&](Result r) {
    if (blobs) FinishRecordBlobs(c, nullptr, false);
    f->ops->ReleaseRecord(f, 0);
    unlock(false);
    return r;
  };
  if (stored[0] == kDeleteMark && !c->includeDeleted) return fail(ErrRecordDeleted);
  c->currentRecNo = n;
  if (blobs) {
    if (Result r = CheckRecordBlobs(c, record, stored)) return fail(r);
    if (Result r = CommitRecordBlobs(c, record, stored)) return fail(r);
  }
  // The stored record as it was: the BLOB fields keep their references from it, and the old
  // values they replace are freed only once the new record is written.
  uint8_t* old = c->scratchRecord;
  std::memcpy(old, stored, f->recordLength);
  c->ops->PutRecordImage(c, record, stored);
  if (blobs) PlaceRecordBlobs(c, record, old, stored);
  if (!c->suppressLockStamp) StampRecordLockField(f, stored, true);
  // The filters' record sets of the cursors that track the file learn the new record; should
  // it not be written after all, they learn the old one again.
  UpdateTrackingCursors(f, stored, n);
  Result r = f->ops->ReleaseRecord(f, 1);
  if (r) UpdateTrackingCursors(f, old, n);
  if (blobs) {
    Result freed = FinishRecordBlobs(c, old, r == 0);
    if (r == 0) r = freed;
  }
  unlock(releaseLock != 0);
  return r;
}
