// A cursor's record and table locks and its lock list, through the cursor adapter's lock
// slots; the waits are the session's for the length of one call.
#include <algorithm>
#include <cstring>

#include "abi/lock_list.h"
#include "cursor_internal.h"

namespace orval {
namespace {

// Any non-zero type is the table lock; read and write table locks are one lock in the driver.
constexpr uint16_t kTableLockType = 1;

// The sink ClientLocks hands to the driver's ListLocks. It derives from LockListSink so that Take
// can cast the pointer it receives back and reach the two extra members. The vector belongs to the
// caller and must outlive the call.
struct ListSink : LockListSink {
  LockInfo::Holder holder;
  std::vector<LockInfo>* locks;
};

// Turns one lock record of the driver into a LockInfo. The holder comes from the sink, set for the
// whole listing by the caller of ClientLocks.
Result Take(LockListSink* s, uint16_t, const uint8_t* bytes, uint16_t, uint16_t, uint16_t) {
  auto* sink = static_cast<ListSink*>(s);
  LockListRecord record;
  // Copied rather than cast, as a byte pointer need not be aligned for the record type.
  std::memcpy(&record, bytes, sizeof record);
  LockInfo l;
  // A kind that is neither exclusive nor write is listed as a record lock.
  l.kind = record.kind == kLockListExclusive ? LockInfo::Kind::Exclusive
           : record.kind == kLockListWrite   ? LockInfo::Kind::Table
                                             : LockInfo::Kind::Record;
  l.holder = sink->holder;
  // The length is bounded by the field, since a name that fills it has no closing zero.
  l.user.assign(record.userName, strnlen(record.userName, sizeof record.userName));
  l.client = record.client;
  // A record lock covers one record, so a lock on record 7 gives 7 as both first and last.
  if (l.kind == LockInfo::Kind::Record) l.firstRecord = l.lastRecord = record.record;
  sink->locks->push_back(std::move(l));
  return 0;
}

const LockListSinkOps kListSinkOps = {Take};

}  // namespace

// Locks and reads in one GetRecord call, so the buffer holds the record as read with its lock.
Status Cursor::LockRecord(const LockOptions& options) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint8_t rp[kRecPropsSize] = {};
  Result r;
  {
    // The block ends the wait: its destructor gives the session its former wait back before any
    // later read.
    LockWaitFor wait(options.waitMs);
    r = a->ops->GetRecord(a, 1, record_.data(), rp);
  }
  // The client holds the lock already: the record is read afresh all the same.
  if (r == ErrAlreadyLocked) r = a->ops->GetRecord(a, 0, record_.data(), rp);
  // A refused lock leaves the cursor where it was.
  if (r == ErrLockedByOther || r == ErrTableWriteLocked || r == ErrInUse) return Failure(r);
  // Any other error goes through Took, which leaves the Cursor on no record.
  return Took(r, rp);
}

Status Cursor::UnlockRecord() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->ReleaseRecordLock(a, 0)) return Failure(r);
  return Status();
}

Status Cursor::UnlockAllRecords() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  // The 1 asks for all record locks, where UnlockRecord passes 0.
  if (Result r = a->ops->ReleaseRecordLock(a, 1)) return Failure(r);
  return Status();
}

Status Cursor::IsRecordLocked(bool* locked) {
  if (!locked) return Status(Code::InvalidParameter);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint16_t flag = 0;
  if (Result r = a->ops->IsRecordLocked(a, &flag)) return Failure(r);
  *locked = flag != 0;
  return Status();
}

Status Cursor::LockTable(const LockOptions& options) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  // Declared after the Engine's lock and so destroyed before it: the session's former wait is back
  // before another thread can enter.
  LockWaitFor wait(options.waitMs);
  if (Result r = a->ops->AcquireTableLock(a, kTableLockType)) return Failure(r);
  return Status();
}

Status Cursor::UnlockTable(bool all) {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->ReleaseTableLock(a, all ? 1 : 0, kTableLockType)) return Failure(r);
  return Status();
}

Status Cursor::TableLockLevel(uint16_t* levels) {
  if (!levels) return Status(Code::InvalidParameter);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  if (Result r = a->ops->GetTableLockState(a, 0, levels)) return Failure(r);
  return Status();
}

Status Cursor::IsShared(bool* shared) {
  if (!shared) return Status(Code::InvalidParameter);
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  CursorAdapter* a = adapter_->object;
  uint16_t flag = 0;
  if (Result r = a->ops->IsTableShared(a, &flag)) return Failure(r);
  *shared = flag != 0;
  return Status();
}

// Appends one client's locks without locking or calling Begin itself; ListLocks does both first.
Status Cursor::ClientLocks(LockInfo::Holder holder, std::vector<LockInfo>* locks) {
  CursorAdapter* a = adapter_->object;
  ListSink sink;
  sink.ops = &kListSinkOps;
  sink.holder = holder;
  sink.locks = locks;
  if (Result r = a->ops->ListLocks(a, 0, 1, &sink)) return Failure(r);
  return Status();
}

// Gathers this client's locks, then those of the Engine's other clients, then those of other
// programs. The first failure ends it, and the list keeps what was gathered until then.
Status Cursor::ListLocks(std::vector<LockInfo>* locks) {
  if (!locks) return Status(Code::InvalidParameter);
  locks->clear();
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (Status s = ClientLocks(LockInfo::Holder::ThisClient, locks); !s.ok()) return s;
  // One holder per client and table: ask one cursor of every other client on the same file.
  std::vector<uint32_t> asked{database_->session_};
  // With cursors of clients 1, 2 and 2 on the file and client 1 calling, asked starts as {1}: the
  // first cursor of client 2 is asked and the second skipped, so no lock is listed twice.
  for (Cursor* other : adapter_->engine->impl_->cursors) {
    uint32_t client = other->database_->session_;
    if (other->props_.path != props_.path || std::find(asked.begin(), asked.end(), client) != asked.end()) continue;
    asked.push_back(client);
    if (Status s = other->ClientLocks(LockInfo::Holder::OtherClient, locks); !s.ok()) return s;
  }
  return detail::ProbeOtherPrograms(props_.path, locks);
}

}  // namespace orval
