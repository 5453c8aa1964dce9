#include "cursor/record_change.h"

#include <cstring>

#include "cursor/checked_read.h"
#include "cursor/filter_list.h"
#include "cursor/order_upkeep.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {
constexpr int16_t kWaitWithoutLimit = -1;
}  // namespace

Result ResolveChangeRecord(TableCursor* c, uint32_t* n) {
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

Result LockChangeRecord(TableCursor* c, uint32_t n, ChangeLock* lock) {
  *lock = ChangeLock{};
  lock->holder = c->tableLock;
  lock->recNo = n;
  if (c->file->shareMode == kShareExclusive) return 0;
  Result r = lock->holder->ops->LockRecord(lock->holder, &n, kWaitWithoutLimit, &lock->slot);
  if (r && r != ErrAlreadyLocked) return r;
  lock->slotKnown = true;
  lock->own = r == 0;
  return 0;
}

void UnlockChangeRecord(const ChangeLock& lock, bool release) {
  if (!lock.own && !release) return;
  TableLock* h = lock.holder;
  if (lock.slotKnown) {
    static_cast<void>(h->ops->UnlockRecordAt(h, lock.slot));
  } else {
    uint32_t n = lock.recNo;
    static_cast<void>(h->ops->UnlockRecord(h, &n));
  }
}

Result PinChangeRecord(TableCursor* c, uint32_t n, PinnedRecord* p) {
  if (Result r = ResolveChangeRecord(c, &n)) return r;
  if (Result r = LockChangeRecord(c, n, &p->lock)) return r;
  DbfFile* f = c->file;
  if (Result r = f->ops->GetRecordForUpdate(f, n, &p->stored, 0)) {
    UnlockChangeRecord(p->lock, false);
    return r;
  }
  p->recNo = n;
  p->old = c->scratchRecord;
  std::memcpy(p->old, p->stored, f->recordLength);
  return 0;
}

void DropChange(TableCursor* c, const PinnedRecord& p) {
  DbfFile* f = c->file;
  std::memcpy(p.stored, p.old, f->recordLength);
  static_cast<void>(f->ops->ReleaseRecord(f, 0));
  UnlockChangeRecord(p.lock, false);
}

Result WriteChange(TableCursor* c, const PinnedRecord& p, bool* written) {
  DbfFile* f = c->file;
  UpdateTrackingCursors(f, p.stored, p.recNo);
  Result r = f->ops->ReleaseRecord(f, 1);
  *written = r == 0;
  if (!*written) {
    UpdateTrackingCursors(f, p.old, p.recNo);
    UndoKeyChanges(c, p.recNo, false);
  }
  if (Result e = EndKeyChanges(c, *written); e && !r) r = e;
  return r;
}
