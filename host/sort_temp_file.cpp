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
  while (bytes > 0) {
    const ssize_t n = pwrite(fd_, data, bytes, static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrWriteFailed;
    data += n;
    bytes -= static_cast<size_t>(n);
    size_ += static_cast<uint64_t>(n);
  }
  return 0;
}

Result TempFile::ReadAt(uint64_t offset, uint8_t* data, size_t bytes) const {
  while (bytes > 0) {
    const ssize_t n = pread(fd_, data, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrReadFailed;
    data += n;
    bytes -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return 0;
}

Result TempFile::Clear() {
  if (ftruncate(fd_, 0) != 0) return ErrWriteFailed;
  size_ = 0;
  return 0;
}

}  // namespace host::sort
