// The sort's temporary files: made with mkstemp in $TMPDIR and unlinked at once, so the file
// lives only as long as its descriptor, whatever way the sort ends.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "sort_internal.h"

namespace host::sort {
namespace {

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// Moves `bytes` through transfer(bytes moved so far), a pread or pwrite of the rest, until all
// are moved; false at a failure or at the end of the file.
template <class Transfer>
bool MoveAll(size_t bytes, Transfer transfer) {
  size_t moved = 0;
  while (moved < bytes) {
    const ssize_t n = transfer(moved);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    moved += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TempFile::~TempFile() {
  if (fd_ >= 0) close(fd_);
}

Result TempFile::Create() {
  std::string path = TempDirectory() + "/orval-sort-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return ErrCannotOpen;
  if (unlink(path.c_str()) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    unlink(path.c_str());
    close(fd);
    return ErrCannotOpen;
  }
  fd_ = fd;
  size_ = 0;
  return 0;
}

Result TempFile::Append(const uint8_t* data, size_t bytes) {
  const bool done = MoveAll(
      bytes, [&](size_t moved) { return pwrite(fd_, data + moved, bytes - moved, static_cast<off_t>(size_ + moved)); });
  if (!done) return ErrWriteFailed;
  size_ += bytes;
  return 0;
}

Result TempFile::ReadAt(uint64_t offset, uint8_t* data, size_t bytes) const {
  const bool done = MoveAll(
      bytes, [&](size_t moved) { return pread(fd_, data + moved, bytes - moved, static_cast<off_t>(offset + moved)); });
  return done ? 0 : ErrReadFailed;
}

Result TempFile::Clear() {
  if (ftruncate(fd_, 0) != 0) return ErrWriteFailed;
  size_ = 0;
  return 0;
}

}  // namespace host::sort
