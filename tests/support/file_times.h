// File times and share locks as other programs meet them: a file's modification time set to a
// given moment (a file last written long ago, or copied with its times kept), and the lock on
// the share-mode byte that an exclusive open elsewhere takes.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace testenv {

// A moment long before any test runs (2020-09-13).
constexpr time_t kLongAgo = 1600000000;

// Sets the file's access and modification times to at (its change time becomes now).
inline bool SetFileTimes(const std::string& path, time_t at = kLongAgo) {
  struct timespec times[2] = {{at, 0}, {at, 0}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Opens the file and takes the share-mode byte as an exclusive open of another program would:
// the descriptor, which holds it until closed, or -1 when someone else holds the file open.
inline int HoldExclusively(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(0xF0000000u);
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace testenv
