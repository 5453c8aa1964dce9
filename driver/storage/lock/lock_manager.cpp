/*
 * Keeps one lock record per open file handle and gives each client a single holder on it, counting
 * repeated opens by that client. OpenHolder finds or creates both, and removes a file record it
 * has just created if the holder cannot be made or attached. When the last holder is released,
 * table_lock.cpp calls LockManagerForgetFile, which empties the slot and frees the record.
 */
#include "storage/lock/lock_manager.h"

#include <cstring>

#include "engine/binding.h"
#include "frame/not_offered.h"
#include "storage/lock/table_lock.h"

namespace {

// Operating-system locks are needed unless the sharing setting says no and the drive is local.
uint16_t DecideNoOsLocks(const LockManager* m, const char* fileName) {
  // The manager's own setting, if 0 or 1, overrides the engine's; another value, such as -1,
  // leaves the engine's in force. When the setting or the drive cannot be read, the result leans
  // towards taking locks.
  int16_t share = 0;
  if (EngineGetLocalShare(&share) != 0) share = 0;
  if (m->localShare == 0 || m->localShare == 1) share = m->localShare;
  if (share == 1) return 0;
  uint16_t shared = 0;
  if (EngineIsSharedDrive(fileName, &shared) != 0) return 0;
  return shared ? 0 : 1;
}

// Frees just the file record, so its holders must be gone or not yet attached.
void RemoveFile(LockManager* m, FileLockRecord* f) {
  for (FileLockRecord*& slot : m->files) {
    if (slot == f) {
      slot = nullptr;
      --m->fileCount;
      break;
    }
  }
  EngineFree(f);
}

// Holders still open are freed along with their files, so no TableLock pointer may be used
// afterwards.
Result Destroy(LockManager* m) {
  for (FileLockRecord*& f : m->files) {
    if (!f) continue;
    for (TableLock* h : f->holders)
      if (h) EngineFree(h);
    EngineFree(f);
    f = nullptr;
  }
  EngineFree(m);
  return 0;
}

// The first holder is accepted in any mode. After that, exclusive use on either side refuses the
// newcomer.
Result Attach(FileLockRecord* f, TableLock* h, uint16_t openMode) {
  if (f->holderCount == 0) {
    f->holders[0] = h;
    f->holderCount = 1;
    return 0;
  }
  if (openMode == kShareExclusive || f->openMode == kShareExclusive) return ErrInUse;
  for (TableLock*& slot : f->holders) {
    if (!slot) {
      slot = h;
      ++f->holderCount;
      return 0;
    }
  }
  return ErrLockHoldersFull;
}

Result OpenHolder(LockManager* m, const char* fileName, uint16_t fileHandle, uint16_t openMode, uint16_t extra,
                  TableLock** out) {
  *out = nullptr;
  uint32_t client = 0;
  if (Result r = EngineGetClientId(&client)) return r;

  // Files are matched by handle, not by name, which is why LockManagerChangeHandle must follow a
  // reopened file.
  FileLockRecord* f = nullptr;
  for (FileLockRecord* slot : m->files)
    if (slot && slot->fileHandle == fileHandle) f = slot;
  bool created = false;
  if (!f) {
    size_t nameLength = std::strlen(fileName);
    if (nameLength > kMaxPath) return ErrInvalidFileName;
    f = static_cast<FileLockRecord*>(EngineAllocZeroed(1, sizeof(FileLockRecord)));
    if (!f) return ErrNoMemory;
    f->manager = m;
    std::memcpy(f->fileName, fileName, nameLength + 1);
    f->fileHandle = fileHandle;
    f->openMode = openMode;
    f->extra = extra;
    f->noOsLocks = DecideNoOsLocks(m, fileName);
    FileLockRecord** free = nullptr;
    for (FileLockRecord*& slot : m->files)
      if (!slot && !free) free = &slot;
    if (!free) {
      EngineFree(f);
      return ErrLockFilesFull;
    }
    *free = f;
    ++m->fileCount;
    created = true;
  }

  TableLock* h = nullptr;
  // A client that already has a holder gets the same one back, with one more use to release.
  for (uint16_t i = 0; i < kLockHolderSlots && f->holderCount > 0; ++i)
    if (f->holders[i] && f->holders[i]->client == client) h = f->holders[i];
  if (!h) {
    h = static_cast<TableLock*>(EngineAllocZeroed(1, sizeof(TableLock)));
    if (!h) {
      if (created) RemoveFile(m, f);
      return ErrNoMemory;
    }
    h->ops = &kTableLockOps;
    h->file = f;
    h->client = client;
    h->exclusive = openMode == kShareExclusive ? 1 : 0;
    if (Result r = Attach(f, h, openMode)) {
      EngineFree(h);
      if (created) RemoveFile(m, f);
      return r;
    }
  }
  // A shared holder cannot be turned into an exclusive one by opening again; the reverse succeeds
  // and stays exclusive.
  if (openMode == kShareExclusive && !h->exclusive) return ErrInUse;
  ++h->useCount;
  *out = h;
  return 0;
}

Result Unsupported2(LockManager*, uint16_t flag) { return flag ? ErrInvalidState : ErrNotSupportedHere; }

const LockManagerOps kLockManagerOps = {
    .Destroy = Destroy,
    .OpenHolder = OpenHolder,
    .Unsupported2 = Unsupported2,
    .Unsupported3 = NotOffered<ErrNotSupportedHere>,
    .Unsupported4 = NotOffered<ErrNotSupportedHere>,
};

}  // namespace

void LockManagerForgetFile(FileLockRecord* f) { RemoveFile(f->manager, f); }

Result LockManagerCreate(uint32_t value, int16_t localShare, uint16_t flag, LockManager** out) {
  auto* m = static_cast<LockManager*>(EngineAllocZeroed(1, sizeof(LockManager)));
  if (!m) return ErrNoMemory;
  m->ops = &kLockManagerOps;
  m->value = value;
  m->localShare = localShare;
  m->flag = flag;
  *out = m;
  return 0;
}

void LockManagerChangeHandle(LockManager* m, uint16_t oldHandle, uint16_t newHandle, const char* fileName) {
  size_t nameLength = std::strlen(fileName);
  for (FileLockRecord* f : m->files) {
    if (!f || f->fileHandle != oldHandle) continue;
    f->fileHandle = newHandle;
    // A name too long for the record leaves the old name in place, but the new handle still
    // counts, as locking uses the handle alone.
    if (nameLength < sizeof f->fileName) std::memcpy(f->fileName, fileName, nameLength + 1);
    return;
  }
}
