// Asking the system which byte ranges of a file other processes hold locked, without taking
// any lock: F_OFD_GETLK through a descriptor of the probe's own. One question over a range
// answers one lock in it; the parts of the range on either side of that lock are asked next,
// so finding k locks costs at most 2k + 1 questions, whatever the range's size. Locks this
// process holds through the engine's handles are left out.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services.h"

namespace host {

struct HeldRange {
  uint64_t start;
  uint64_t end;  // one past the last byte
  bool write;    // a write (exclusive) lock, else a read lock
  int32_t pid;   // the holder's process for a process-owned lock; -1 when the system cannot tell
};

class ORVAL_HOST_EXPORT LockProbe {
 public:
  LockProbe() = default;
  LockProbe(const LockProbe&) = delete;
  LockProbe& operator=(const LockProbe&) = delete;
  // Closing the probe's descriptor drops no lock of this process: the engine takes only
  // open-file-description locks.
  ~LockProbe();

  // Opens the file for the questions (the name resolved as the file services do).
  // ErrCannotOpen when it cannot be read.
  Result Open(const char* name);

  // The locks of other processes in [start, end), clipped to it, ascending by start.
  Result Find(uint64_t start, uint64_t end, std::vector<HeldRange>* found) const;

  // True when another process holds the file's share-mode byte with a write lock: it has the
  // file open exclusively.
  bool OpenExclusivelyElsewhere() const;

 private:
  // The ranges this process holds on the file through the engine's handles, and whether it
  // has the file open at all.
  std::vector<std::pair<uint64_t, uint64_t>> OwnRanges(bool* openHere) const;

  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace host
