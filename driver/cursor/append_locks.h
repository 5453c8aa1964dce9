// The guard and the mark lock an append holds on its TableLock, given back in reverse when the
// holder goes out of scope: while they are held no other client or program appends or takes a
// record lock.
#pragma once
#include "storage/lock/lock_manager.h"

struct AppendLocks {
  TableLock* h;
  bool mark = false;
  bool guard = false;
  Result Take() {
    if (Result r = h->ops->AcquireGuard(h)) return r;
    guard = true;
    if (Result r = h->ops->AcquireMark(h)) return r;
    mark = true;
    return 0;
  }
  void ReleaseGuard() {
    if (guard) static_cast<void>(h->ops->ReleaseGuard(h));
    guard = false;
  }
  ~AppendLocks() {
    if (mark) static_cast<void>(h->ops->ReleaseMark(h));
    ReleaseGuard();
  }
};
