// The operations of a lock holder (TableLock): guard, mark, table write and record locks, their
// release, and the lock list.
#pragma once
#include "storage/lock/lock_manager.h"

extern const TableLockOps kTableLockOps;

// Takes a file's lock record out of its manager and frees it (its last holder has gone).
void LockManagerForgetFile(FileLockRecord* file);
