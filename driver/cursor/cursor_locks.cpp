// The cursor's lock slots over its TableLock: the table lock with its stamp of record 1, the
// release of record and table locks, and the lock queries.
#include "cursor/checked_read.h"
#include "cursor/cursor_slots.h"
#include "cursor/lock_stamp.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

constexpr int16_t kWaitWithoutLimit = -1;
constexpr uint32_t kFirstRecord = 1;

TableLock* Holder(TableCursor* c) { return c->tableLock; }

// Stamps record 1's lock field without counting a change. An empty table has no record to
// stamp.
Result StampFirstRecord(TableCursor* c) {
  DbfFile* f = c->file;
  bool beyond = false;
  if (Result r = BeyondEnd(c, kFirstRecord, &beyond)) return r;
  if (beyond) return 0;
  uint8_t* record = nullptr;
  if (f->ops->GetRecordForUpdate(f, kFirstRecord, &record, 0) != 0) return ErrNotFound;
  bool stamped = StampRecordLockField(f, record, false);
  return f->ops->ReleaseRecord(f, stamped ? 1 : 0);
}

}  // namespace

Result AcquireTableLock(TableCursor* c, uint16_t type) {
  TableLock* h = Holder(c);
  if (Result r = h->ops->AcquireWrite(h, type, kWaitWithoutLimit)) return r;
  if (!c->file->hasLockField || c->openMode == kOpenReadOnly) return 0;
  Result r = StampFirstRecord(c);
  // A lock the caller is told it did not get must not stay held.
  if (r && type) h->ops->ReleaseWrite(h, c->shareMode);
  return r;
}

Result ReleaseTableLock(TableCursor* c, uint16_t all, uint16_t type) {
  TableLock* h = Holder(c);
  if (all) return h->ops->DropWrite(h);
  if (!type) return 0;
  return h->ops->ReleaseWrite(h, c->shareMode);
}

Result ReleaseRecordLock(TableCursor* c, uint16_t all) {
  TableLock* h = Holder(c);
  if (all) return h->ops->UnlockAllRecords(h);
  uint32_t n = c->currentRecNo;
  return h->ops->UnlockRecord(h, &n);
}

Result IsRecordNumberLocked(TableCursor* c, uint32_t recNo, uint16_t* flag) {
  if (!flag) return ErrInvalidParameter;
  TableLock* h = Holder(c);
  return h->ops->IsRecordLocked(h, &recNo, flag);
}

Result IsRecordLocked(TableCursor* c, uint16_t* flag) { return IsRecordNumberLocked(c, c->currentRecNo, flag); }

Result GetTableLockState(TableCursor* c, uint16_t kind, uint16_t* value) {
  if (!value) return ErrInvalidParameter;
  TableLock* h = Holder(c);
  return h->ops->GetTableLockState(h, kind, value);
}

Result IsTableShared(TableCursor* c, uint16_t* flag) {
  if (!flag) return ErrInvalidParameter;
  if (c->file->shareMode == kShareExclusive) {
    *flag = 0;
    return 0;
  }
  TableLock* h = Holder(c);
  return h->ops->IsShared(h, flag);
}

Result ListCursorLocks(TableCursor* c, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink) {
  if (!sink || !sink->ops) return ErrInvalidParameter;
  TableLock* h = Holder(c);
  return h->ops->ListLocks(h, wanted, includeTableLocks, sink);
}
