/*
 * Forks a child in the constructor and talks to it over two pipes: one brings back a single answer
 * byte, the other signals only by its end-of-file. Stop resets its fields, so calling it again, as
 * the destructor does, changes nothing.
 */
#include "held_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testenv {
namespace {

void CloseAllBut(int keep1, int keep2) {
  long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < limit && fd < 65536; ++fd)
    if (fd != keep1 && fd != keep2) close(fd);
}

bool ReadByte(int fd, char* c) {
  for (;;) {
    ssize_t n = read(fd, c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1;
  }
}

}  // namespace

HeldChild::HeldChild(const std::function<bool()>& take) {
  int ready[2], stop[2];
  if (pipe(ready) != 0) return;
  if (pipe(stop) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    CloseAllBut(ready[1], stop[0]);
    char ok = take() ? 1 : 0;
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char c;
    ReadByte(stop[0], &c);  // until the parent lets go or ends
    _exit(0);
  }
  // While the parent held its own copy of this write end, the read below could not see end-of-file
  // if the child died without answering.
  close(ready[1]);
  close(stop[0]);
  stop_ = stop[1];
  char ok = 0;
  ready_ = pid_ > 0 && ReadByte(ready[0], &ok) && ok == 1;
  close(ready[0]);
}

HeldChild::~HeldChild() { Stop(); }

void HeldChild::Stop() {
  // Closing comes before waitpid, since the child sits in its read until then.
  if (stop_ >= 0) close(stop_);
  stop_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void HeldChild::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  Stop();
}

}  // namespace testenv
