// A program that knows nothing of orval and locks bytes of a file with plain fcntl, as another
// xBase program would: plain_locker FILE OFFSET:LENGTH... takes a write lock on each range
// (process-owned locks), answers "ready" (or "failed"), and holds them until its input ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: plain_locker FILE OFFSET:LENGTH...\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR);
  bool ok = fd >= 0;
  for (int i = 2; ok && i < argc; ++i) {
    char* colon = std::strchr(argv[i], ':');
    if (!colon) return 2;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(std::strtoull(argv[i], nullptr, 0));
    fl.l_len = static_cast<off_t>(std::strtoull(colon + 1, nullptr, 0));
    ok = fcntl(fd, F_SETLK, &fl) == 0;
  }
  std::printf(ok ? "ready\n" : "failed\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return ok ? 0 : 1;
}
