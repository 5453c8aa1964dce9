// The lock table: one LockManager per driver keeps every lock that any client holds on an open
// data file, and is the only place that takes byte-range locks on data files. Each client gets
// one TableLock (holder) per file from OpenHolder; record, guard, mark and table write locks go
// through it, at the byte offsets other xBase programs use.
#pragma once
#include <cstdint>

#include "abi/dbf_lock_layout.h"
#include "abi/engine_services.h"
#include "abi/lock_list.h"
#include "abi/open_modes.h"
#include "abi/result_codes.h"

constexpr uint16_t kLockFileSlots = 512;
constexpr uint16_t kLockHolderSlots = 32;
constexpr uint16_t kLockRecordEntries = 100;
constexpr uint16_t kLockMaxWriteNesting = 100;

struct LockManager;
struct FileLockRecord;
struct TableLock;

struct FileLockEntry {
  uint32_t record;
  TableLock* owner;
  uint16_t inUse;
};

struct FileLockRecord {
  LockManager* manager;
  char fileName[kMaxPath + 1];
  uint16_t fileHandle;
  uint16_t noOsLocks;
  uint16_t openMode;  // the share mode of the first open: kShareExclusive or kShareShared
  uint16_t extra;
  TableLock* writeOwner;
  TableLock* guardOwner;
  TableLock* markOwner;
  uint16_t recordLockCount;
  FileLockEntry entries[kLockRecordEntries];
  uint16_t holderCount;
  TableLock* holders[kLockHolderSlots];
};

struct HolderLockEntry {
  uint32_t record;
  uint16_t state;
  FileLockEntry* fileEntry;
  uint16_t inUse;
};

struct TableLockOps {
  Result (*Release)(TableLock*);                                                                     // 1
  Result (*AcquireGuard)(TableLock*);                                                                // 2
  Result (*ReleaseGuard)(TableLock*);                                                                // 3
  Result (*AcquireWrite)(TableLock*, uint16_t wanted, int16_t waitSeconds);                          // 4
  Result (*LockRecord)(TableLock*, const uint32_t* record, int16_t waitSeconds, uint16_t* slot);     // 5
  Result (*ReleaseWrite)(TableLock*, uint16_t kind);                                                 // 6
  Result (*UnlockRecordAt)(TableLock*, uint16_t slot);                                               // 7
  Result (*UnlockAllRecords)(TableLock*);                                                            // 8
  Result (*ListLocks)(TableLock*, uint16_t wanted, uint16_t includeTableLocks, LockListSink* sink);  // 9
  Result (*Unsupported10)(TableLock*);
  Result (*Unsupported11)(TableLock*);
  Result (*Unsupported12)(TableLock*);
  Result (*Unsupported13)(TableLock*);
  Result (*Unsupported14)(TableLock*);
  Result (*IsShared)(TableLock*, uint16_t* flag);                                // 15
  Result (*IsRecordLocked)(TableLock*, const uint32_t* record, uint16_t* flag);  // 16
  Result (*UnlockRecord)(TableLock*, const uint32_t* record);                    // 17
  Result (*Unsupported18)(TableLock*);
  Result (*Unsupported19)(TableLock*);
  Result (*GetTableLockState)(TableLock*, uint16_t kind, uint16_t* value);  // 20
  Result (*Unsupported21)(TableLock*);
  Result (*Unsupported22)(TableLock*);
  Result (*DropWrite)(TableLock*);    // 23
  Result (*AcquireMark)(TableLock*);  // 24
  Result (*ReleaseMark)(TableLock*);  // 25
};

struct TableLock {
  const TableLockOps* ops;
  FileLockRecord* file;
  uint32_t client;
  uint16_t useCount;
  uint16_t guardCount;
  uint16_t markHeld;
  uint16_t exclusive;
  uint16_t writeCount;
  uint16_t recordCount;
  HolderLockEntry entries[kLockRecordEntries];
};

struct LockManagerOps {
  Result (*Destroy)(LockManager*);
  Result (*OpenHolder)(LockManager*, const char* fileName, uint16_t fileHandle, uint16_t openMode, uint16_t extra,
                       TableLock** holder);
  Result (*Unsupported2)(LockManager*, uint16_t flag);
  Result (*Unsupported3)(LockManager*);
  Result (*Unsupported4)(LockManager*);
};

struct LockManager {
  const LockManagerOps* ops;
  FileLockRecord* files[kLockFileSlots];
  int16_t localShare;  // "LOCAL SHARE": -1 unset, 0 FALSE, 1 TRUE
  uint16_t flag;
  uint32_t value;
  uint16_t fileCount;
};

// Creates the lock manager (value, "LOCAL SHARE" setting, flag); ErrNoMemory when it cannot.
Result LockManagerCreate(uint32_t value, int16_t localShare, uint16_t flag, LockManager** out);

// The file object reopened a file under a new handle (after a rename, under a new name): its
// lock record follows, so that byte-range locks reach the open file.
void LockManagerChangeHandle(LockManager* m, uint16_t oldHandle, uint16_t newHandle, const char* fileName);
