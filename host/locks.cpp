// Byte-range locks: open-file-description locks, which hold between processes and between
// handles of one process, plus each handle's list of the ranges it holds, which keeps the rules
// the driver relies on: a range overlapping one's own lock is refused, an unlock must match a
// lock exactly, and a range held by another handle of this process is refused at once (waiting
// for it could never end).
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "file_table.h"
#include "sessions.h"

namespace host {
namespace {

constexpr uint32_t kWaitForever = 0xFFFFFFFF;
constexpr auto kRetryPause = std::chrono::milliseconds(5);

bool Overlaps(const LockedRange& a, uint64_t start, uint64_t end) { return a.start < end && start < a.end; }

// Checks the range against this process's own locks; fills fd and type for the system call.
Result CheckOwnLocks(uint16_t handle, uint64_t start, uint64_t end, int* fd, short* type) {
  std::lock_guard lock(FileTableMutex());
  OpenFile* f = FindFile(handle);
  if (!f) return ErrInvalidParameter;
  for (OpenFile* other : OpenFiles()) {
    if (other->device != f->device || other->inode != f->inode) continue;
    for (const LockedRange& r : other->locks)
      if (Overlaps(r, start, end)) return ErrFileLocked;
  }
  *fd = f->fd;
  // A descriptor open only for reading can hold read locks only.
  *type = f->fdWritable ? F_WRLCK : F_RDLCK;
  return 0;
}

struct flock Range(short type, uint64_t start, uint64_t end) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(end - start);
  return fl;
}

}  // namespace

// Waits: 0 tries once, n retries for n milliseconds, 0xFFFFFFFF waits as the current session
// says (without limit unless it sets a lock wait).
Result EngineFileLock(uint16_t handle, uint32_t offset, uint32_t length, uint32_t waitMs) {
  if (length == 0) return ErrInvalidParameter;
  if (waitMs == kWaitForever) waitMs = CurrentLockWait();
  uint64_t start = offset, end = start + length;
  // The share-mode byte belongs to the file services.
  if (start <= kShareModeByte && kShareModeByte < end) return ErrInvalidParameter;
  int fd;
  short type;
  if (Result r = CheckOwnLocks(handle, start, end, &fd, &type)) return r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    struct flock fl = Range(type, start, end);
    if (fcntl(fd, waitMs == kWaitForever ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno == EDEADLK ? ErrFileLocked : ErrLockNotAvailable;
    auto now = std::chrono::steady_clock::now();
    if (waitMs == 0 || now >= deadline) return ErrFileLocked;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRetryPause, deadline - now));
  }
  std::lock_guard lock(FileTableMutex());
  if (OpenFile* f = FindFile(handle)) f->locks.push_back({start, end});
  return 0;
}

Result EngineFileUnlock(uint16_t handle, uint32_t offset, uint32_t length) {
  uint64_t start = offset, end = start + length;
  std::lock_guard lock(FileTableMutex());
  OpenFile* f = FindFile(handle);
  if (!f) return ErrInvalidParameter;
  for (auto it = f->locks.begin(); it != f->locks.end(); ++it) {
    if (it->start != start || it->end != end) continue;
    struct flock fl = Range(F_UNLCK, start, end);
    if (fcntl(f->fd, F_OFD_SETLK, &fl) != 0) return ErrLockNotAvailable;
    f->locks.erase(it);
    return 0;
  }
  return ErrNotLocked;
}

}  // namespace host
