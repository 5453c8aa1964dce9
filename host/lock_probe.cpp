/*
 * Looks up conflicting byte-range locks through a separate read-only descriptor. Open records the
 * file's device and inode, which OwnRanges matches against the shared file table to collect this
 * process's own locks. Find needs that list because the probe's descriptor is an open file
 * description of its own, so the system reports this process's locks to it like anyone else's.
 * Before a successful Open, Find answers ErrInvalidState and OpenExclusivelyElsewhere false.
 */
#include "lock_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "file_names.h"
#include "file_table.h"

namespace host {
namespace {

// One question: a lock in [start, end) that would stop a write lock, or none.
bool Ask(int fd, uint64_t start, uint64_t end, short type, struct flock* found, bool* failed) {
  for (;;) {
    struct flock fl {};
    // F_WRLCK conflicts with read and write locks alike, F_RDLCK with write locks only.
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(end - start);
    if (fcntl(fd, F_OFD_GETLK, &fl) == 0) {
      *found = fl;
      return fl.l_type != F_UNLCK;
    }
    if (errno == EINTR) continue;
    *failed = true;
    return false;
  }
}

}  // namespace

LockProbe::~LockProbe() {
  if (fd_ >= 0) close(fd_);
}

Result LockProbe::Open(const char* name) {
  std::string path;
  if (Result r = ResolveExisting(name, &path)) return r;
  // O_NONBLOCK keeps the open from hanging on a FIFO, which the fstat check then rejects.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return ErrCannotOpen;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ErrCannotOpen;
  }
  // The old descriptor goes only once the new one has passed, so a failed Open leaves the probe as
  // it was.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return 0;
}

std::vector<std::pair<uint64_t, uint64_t>> LockProbe::OwnRanges(bool* openHere) const {
  std::vector<std::pair<uint64_t, uint64_t>> own;
  *openHere = false;
  std::lock_guard lock(FileTableMutex());
  for (const OpenFile* f : OpenFiles()) {
    if (f->device != device_ || f->inode != inode_) continue;
    *openHere = true;
    for (const LockedRange& r : f->locks) own.emplace_back(r.start, r.end);
  }
  // Find's left-to-right sweep relies on this order.
  std::sort(own.begin(), own.end());
  return own;
}

Result LockProbe::Find(uint64_t start, uint64_t end, std::vector<HeldRange>* found) const {
  found->clear();
  if (fd_ < 0) return ErrInvalidState;
  bool openHere = false;
  const auto own = OwnRanges(&openHere);
  std::vector<std::pair<uint64_t, uint64_t>> pending{{start, end}};
  while (!pending.empty()) {
    auto [s, e] = pending.back();
    pending.pop_back();
    // An empty range must not reach Ask: a length of 0 means "to the end of the file and beyond".
    if (s >= e) continue;
    struct flock fl {};
    bool failed = false;
    if (!Ask(fd_, s, e, F_WRLCK, &fl, &failed)) {
      if (failed) return ErrLockNotAvailable;
      continue;
    }
    uint64_t ls = std::max<uint64_t>(static_cast<uint64_t>(fl.l_start), s);
    uint64_t le = fl.l_len == 0 ? e : std::min<uint64_t>(static_cast<uint64_t>(fl.l_start + fl.l_len), e);
    // The lock may be this process's own: only what its own ranges leave uncovered is foreign.
    uint64_t at = ls;
    // With a lock at [20, 50) and an own range [30, 40), this reports [20, 30), moves at to 40,
    // and the line after the loop adds [40, 50).
    for (const auto& [os, oe] : own) {
      if (oe <= at || os >= le) continue;
      if (os > at) found->push_back({at, os, fl.l_type == F_WRLCK, fl.l_pid});
      at = std::max(at, oe);
    }
    if (at < le) found->push_back({at, le, fl.l_type == F_WRLCK, fl.l_pid});
    pending.emplace_back(le, e);
    pending.emplace_back(s, ls);
  }
  // A lock is recorded before the part to its left is asked, so the pieces arrive out of order.
  std::sort(found->begin(), found->end(), [](const HeldRange& a, const HeldRange& b) { return a.start < b.start; });
  return 0;
}

bool LockProbe::OpenExclusivelyElsewhere() const {
  if (fd_ < 0) return false;
  // While this process has the file open, an exclusive open elsewhere cannot coexist with it,
  // so a write lock on the byte is this process's own.
  bool openHere = false;
  OwnRanges(&openHere);
  if (openHere) return false;
  struct flock fl {};
  bool failed = false;
  return Ask(fd_, kShareModeByte, kShareModeByte + 1, F_RDLCK, &fl, &failed) && fl.l_type == F_WRLCK;
}

}  // namespace host
