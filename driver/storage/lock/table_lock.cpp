/*
 * Carries out the locks one client holds on one file: nested guard and write locks, a single mark,
 * and record locks. Conflicts between holders of this driver are found in the shared
 * FileLockRecord; byte ranges, taken where OsLocking allows, keep out other programs. While a
 * write owner is set, guard, mark and record locks change in memory only, and ReleaseWriteLock
 * puts the record bytes back. For guard, mark and write locks an exclusive holder merely counts.
 * The last Release gives up everything before the holder is freed.
 */
#include "storage/lock/table_lock.h"

#include <algorithm>
#include <cstring>

#include "engine/binding.h"
#include "frame/not_offered.h"

namespace {

constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// Byte ranges are pointless when the file is open exclusively or was judged to need no
// operating-system locks.
bool OsLocking(const FileLockRecord* f) { return f->noOsLocks == 0 && f->openMode != kShareExclusive; }

// -1 waits without limit, other negative values do not wait at all, and 5 gives 5000 ms.
uint32_t WaitMs(int16_t waitSeconds) {
  return waitSeconds == -1 ? kWaitForever : static_cast<uint32_t>(waitSeconds < 0 ? 0 : waitSeconds) * 1000u;
}

Result Lock(FileLockRecord* f, uint32_t offset, uint32_t length, uint32_t waitMs) {
  return EngineFileLock(f->fileHandle, offset, length, waitMs);
}

Result Unlock(FileLockRecord* f, uint32_t offset, uint32_t length) {
  return EngineFileUnlock(f->fileHandle, offset, length);
}

// Locks the byte of each recorded record lock again, without waiting. Both callers still hold the
// table range at that moment.
void RelockRecordBytes(FileLockRecord* f) {
  for (const FileLockEntry& e : f->entries)
    if (e.inUse) Lock(f, dbf::RecordLockOffset(e.record), 1, 0);
}

Result ReleaseWriteLock(TableLock* h) {
  FileLockRecord* f = h->file;
  if (f->writeOwner != h) return ErrNotLockOwner;
  if (OsLocking(f)) {
    // The record bytes come back before the table range is given up, so that there is no moment
    // when neither protects the locked records.
    RelockRecordBytes(f);
    Unlock(f, dbf::kTableLockStart, dbf::kTableLockLength);
  }
  f->writeOwner = nullptr;
  return 0;
}

Result UnlockEntry(TableLock* h, HolderLockEntry& e) {
  FileLockRecord* f = h->file;
  Result r = 0;
  // Under a write lock the record's byte was already given up by AcquireWrite or never taken, so
  // there is nothing to unlock.
  if (OsLocking(f) && !f->writeOwner) r = Unlock(f, dbf::RecordLockOffset(e.record), 1);
  // The entries on both sides are cleared even if the unlock failed. The file entry must be reset
  // before the pointer to it is dropped.
  e.fileEntry->inUse = 0;
  e.fileEntry->owner = nullptr;
  --f->recordLockCount;
  e.state = 0;
  e.inUse = 0;
  e.fileEntry = nullptr;
  --h->recordCount;
  return r;
}

// Searches this holder's own entries only; *slot is written just when the record is found.
HolderLockEntry* FindEntry(TableLock* h, uint32_t record, uint16_t* slot) {
  for (uint16_t i = 0; i < kLockRecordEntries; ++i) {
    if (h->entries[i].inUse && h->entries[i].record == record) {
      if (slot) *slot = i;
      return &h->entries[i];
    }
  }
  return nullptr;
}

Result AcquireGuard(TableLock* h) {
  FileLockRecord* f = h->file;
  // Only the first level tests for conflicts and takes the byte; deeper calls just raise the
  // count.
  if (h->guardCount == 0 && !h->exclusive) {
    if (f->guardOwner && f->guardOwner != h) return ErrLockedByOther;
    if (f->writeOwner && f->writeOwner != h) return ErrTableWriteLocked;
    // A holder that owns the write lock gets the guard without its byte, and ReleaseGuard skips
    // the unlock under the same condition.
    if (!f->writeOwner && OsLocking(f) && Lock(f, dbf::kGuardByte, 1, kWaitForever)) return ErrTableWriteLocked;
    f->guardOwner = h;
  }
  ++h->guardCount;
  return 0;
}

Result ReleaseGuard(TableLock* h) {
  FileLockRecord* f = h->file;
  if (h->guardCount == 0) return ErrNotLocked;
  // The owner and the byte are given up at the last level only.
  if (h->guardCount == 1 && !h->exclusive) {
    if (f->guardOwner != h) return ErrNotLockOwner;
    f->guardOwner = nullptr;
    if (!f->writeOwner && OsLocking(f)) Unlock(f, dbf::kGuardByte, 1);
  }
  --h->guardCount;
  return 0;
}

Result AcquireMark(TableLock* h) {
  FileLockRecord* f = h->file;
  // The mark does not nest: a second acquire changes nothing, and one ReleaseMark ends it.
  if (h->markHeld) return 0;
  if (!h->exclusive) {
    if (f->markOwner && f->markOwner != h) return ErrLockedByOther;
    if (!f->writeOwner && OsLocking(f) && Lock(f, dbf::kMarkByte, 1, kWaitForever)) return ErrTableWriteLocked;
    f->markOwner = h;
  }
  h->markHeld = 1;
  return 0;
}

Result ReleaseMark(TableLock* h) {
  FileLockRecord* f = h->file;
  if (!h->markHeld) return ErrNotLocked;
  if (!h->exclusive) {
    if (f->markOwner != h) return ErrNotLockOwner;
    f->markOwner = nullptr;
    if (!f->writeOwner && OsLocking(f)) Unlock(f, dbf::kMarkByte, 1);
  }
  h->markHeld = 0;
  return 0;
}

Result AcquireWrite(TableLock* h, uint16_t wanted, int16_t waitSeconds) {
  // A call that wants no lock succeeds without counting, so it must not be paired with a
  // ReleaseWrite.
  if (!wanted) return 0;
  if (h->writeCount >= kLockMaxWriteNesting) return ErrLockNestingFull;
  FileLockRecord* f = h->file;
  if (h->writeCount == 0 && !h->exclusive && f->openMode != kShareExclusive) {
    if (f->writeOwner && f->writeOwner != h) return ErrTableWriteLocked;
    // Record locks of other holders refuse the write lock, while this holder's own may stay.
    for (const FileLockEntry& e : f->entries)
      if (e.inUse && e.owner != h) return ErrLockedByOther;
    if (OsLocking(f)) {
      // The table range comes first, and only this lock uses the caller's wait time. Nothing has
      // been changed yet if it fails.
      if (Lock(f, dbf::kTableLockStart, dbf::kTableLockLength, WaitMs(waitSeconds))) return ErrTableWriteLocked;
      // Our own record bytes must not block the test that no other program holds a record.
      for (const FileLockEntry& e : f->entries)
        if (e.inUse) Unlock(f, dbf::RecordLockOffset(e.record), 1);
      // Locking the whole record region succeeds only if no other program holds a byte in it. On
      // failure the own record bytes are restored and the table range released, as before the
      // call.
      if (Lock(f, dbf::kRecordRegionStart, dbf::kRecordRegionLength, kWaitForever)) {
        RelockRecordBytes(f);
        Unlock(f, dbf::kTableLockStart, dbf::kTableLockLength);
        return ErrLockedByOther;
      }
      // The region was locked only as a test. The table range stays held, and the own record bytes
      // stay free until ReleaseWriteLock.
      Unlock(f, dbf::kRecordRegionStart, dbf::kRecordRegionLength);
    }
  }
  // An exclusive holder never becomes the write owner, so its releases skip ReleaseWriteLock.
  if (h->writeCount == 0 && !h->exclusive) f->writeOwner = h;
  ++h->writeCount;
  return 0;
}

Result ReleaseWrite(TableLock* h, uint16_t kind) {
  if (h->writeCount == 0) return ErrNotLocked;
  // With kind 1 the count can reach 0 while the owner and the table range remain. Release
  // therefore tests writeOwner, not the count.
  if (kind != 1 && h->writeCount == 1 && !h->exclusive) {
    if (Result r = ReleaseWriteLock(h)) return r;
  }
  --h->writeCount;
  return 0;
}

// Ends all nesting levels at once: a count of 3 goes straight to 0.
Result DropWrite(TableLock* h) {
  if (h->writeCount == 0) return ErrNotLocked;
  if (!h->exclusive) {
    if (Result r = ReleaseWriteLock(h)) return r;
  }
  h->writeCount = 0;
  return 0;
}

Result LockRecord(TableLock* h, const uint32_t* record, int16_t waitSeconds, uint16_t* slot) {
  uint32_t r = *record;
  // A record this holder has already locked is refused, but *slot still tells where its entry is.
  if (FindEntry(h, r, slot)) return ErrAlreadyLocked;
  HolderLockEntry* he = nullptr;
  uint16_t heIndex = 0;
  for (uint16_t i = 0; i < kLockRecordEntries && !he; ++i)
    if (!h->entries[i].inUse) he = &h->entries[heIndex = i];
  if (!he) return ErrRecordLocksFull;

  FileLockRecord* f = h->file;
  // All tests in memory and the search for free entries come before the first byte lock, so a
  // refusal here leaves nothing to undo.
  if (f->guardOwner && f->guardOwner != h) return ErrInUse;
  FileLockEntry* fe = nullptr;
  for (FileLockEntry& e : f->entries)
    if (e.inUse && e.record == r) return ErrLockedByOther;
  if (f->writeOwner && f->writeOwner != h) return ErrTableWriteLocked;
  for (FileLockEntry& e : f->entries)
    if (!e.inUse && !fe) fe = &e;
  if (!fe) return ErrRecordLocksFull;

  if (OsLocking(f) && !f->writeOwner) {
    bool ownGuard = f->guardOwner == h;
    uint32_t wait = WaitMs(waitSeconds);
    // The guard byte is held only while the record byte is taken, so a program that holds the
    // guard keeps new record locks out. If this holder owns the guard, the byte is neither taken
    // again nor released.
    if (!ownGuard && Lock(f, dbf::kGuardByte, 1, wait)) return ErrTableWriteLocked;
    // The wait applies to each lock separately, so 5 seconds can add up to 10.
    Result lr = Lock(f, dbf::RecordLockOffset(r), 1, wait);
    // Released whether or not the record byte was obtained.
    if (!ownGuard) Unlock(f, dbf::kGuardByte, 1);
    if (lr) return ErrLockedByOther;
  }
  *fe = FileLockEntry{r, h, 1};
  ++f->recordLockCount;
  *he = HolderLockEntry{r, 1, fe, 1};
  ++h->recordCount;
  if (slot) *slot = heIndex;
  return 0;
}

Result UnlockRecordAt(TableLock* h, uint16_t slot) {
  // Also refuses a slot number out of range or one whose lock has already been released.
  if (slot >= kLockRecordEntries || !h->entries[slot].inUse) return ErrNotLocked;
  return UnlockEntry(h, h->entries[slot]);
}

Result UnlockAllRecords(TableLock* h) {
  // Every entry is released even after a failure, so no lock is left behind unaccounted.
  Result first = 0;
  for (HolderLockEntry& e : h->entries) {
    if (!e.inUse) continue;
    Result r = UnlockEntry(h, e);
    if (!first) first = r;
  }
  h->recordCount = 0;
  return first;
}

Result UnlockRecord(TableLock* h, const uint32_t* record) {
  HolderLockEntry* e = FindEntry(h, *record, nullptr);
  if (!e) return ErrNotLocked;
  return UnlockEntry(h, *e);
}

Result IsRecordLocked(TableLock* h, const uint32_t* record, uint16_t* flag) {
  *flag = FindEntry(h, *record, nullptr) ? 1 : 0;
  return 0;
}

Result IsShared(TableLock* h, uint16_t* flag) {
  *flag = h->file->noOsLocks == 0 ? 1 : 0;
  return 0;
}

// Kind 1 asks for the exclusive flag; any other kind gets the nesting depth of the write lock.
Result GetTableLockState(TableLock* h, uint16_t kind, uint16_t* value) {
  *value = kind == 1 ? h->exclusive : h->writeCount;
  return 0;
}

Result ListLocks(TableLock* h, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink) {
  if (wanted) return ErrNotSupported;
  char user[32] = {};
  // Without a user name the locks are still listed, with an empty name.
  if (EngineGetUserName(user) != 0) user[0] = 0;
  user[sizeof user - 1] = 0;
  auto emit = [&](uint16_t kind, uint32_t record) {
    LockListRecord rec{};
    rec.kind = kind;
    std::memcpy(rec.userName, user, std::min(std::strlen(user), kLockListUserNameLength));
    rec.client = static_cast<uint16_t>(h->client);
    rec.record = record;
    return sink->ops->Accept(sink, 0, reinterpret_cast<const uint8_t*>(&rec), 0, 0, 0);
  };
  if (includeTableLocks) {
    // A nonzero answer from the sink ends the listing early, which still counts as success. Table
    // locks are reported with record 0.
    if (h->exclusive && emit(kLockListExclusive, 0)) return 0;
    if (h->file->writeOwner == h && emit(kLockListWrite, 0)) return 0;
  }
  for (const HolderLockEntry& e : h->entries)
    if (e.inUse && emit(kLockListRecord, e.record)) return 0;
  return 0;
}

Result Release(TableLock* h) {
  if (h->useCount > 1) {
    --h->useCount;
    return 0;
  }
  FileLockRecord* f = h->file;
  // The write lock goes first. It puts the record bytes back and clears the owner, so that the
  // steps below really unlock their bytes.
  if (!h->exclusive && f->writeOwner == h) ReleaseWriteLock(h);
  h->writeCount = 0;
  // Guard and mark locks go too: the file record must not keep pointing at a freed holder.
  if (f->guardOwner == h) {
    // Setting the count to 1 lets a single ReleaseGuard end a guard of any depth.
    h->guardCount = 1;
    ReleaseGuard(h);
  }
  if (f->markOwner == h) ReleaseMark(h);
  Result result = UnlockAllRecords(h);
  for (TableLock*& slot : f->holders) {
    if (slot == h) {
      slot = nullptr;
      --f->holderCount;
      break;
    }
  }
  // This may free f, so it must follow every step that uses the file record, the unlocking of
  // records included.
  if (f->holderCount == 0) LockManagerForgetFile(f);
  EngineFree(h);
  return result;
}

}  // namespace

// The slots a holder does not offer answer ErrInvalidState.
const TableLockOps kTableLockOps = {
    .Release = Release,
    .AcquireGuard = AcquireGuard,
    .ReleaseGuard = ReleaseGuard,
    .AcquireWrite = AcquireWrite,
    .LockRecord = LockRecord,
    .ReleaseWrite = ReleaseWrite,
    .UnlockRecordAt = UnlockRecordAt,
    .UnlockAllRecords = UnlockAllRecords,
    .ListLocks = ListLocks,
    .Unsupported10 = NotOffered<ErrInvalidState>,
    .Unsupported11 = NotOffered<ErrInvalidState>,
    .Unsupported12 = NotOffered<ErrInvalidState>,
    .Unsupported13 = NotOffered<ErrInvalidState>,
    .Unsupported14 = NotOffered<ErrInvalidState>,
    .IsShared = IsShared,
    .IsRecordLocked = IsRecordLocked,
    .UnlockRecord = UnlockRecord,
    .Unsupported18 = NotOffered<ErrInvalidState>,
    .Unsupported19 = NotOffered<ErrInvalidState>,
    .GetTableLockState = GetTableLockState,
    .Unsupported21 = NotOffered<ErrInvalidState>,
    .Unsupported22 = NotOffered<ErrInvalidState>,
    .DropWrite = DropWrite,
    .AcquireMark = AcquireMark,
    .ReleaseMark = ReleaseMark,
};
