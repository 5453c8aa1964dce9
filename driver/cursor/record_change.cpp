#include "cursor/record_change.h"

#include "cursor/checked_read.h"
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
