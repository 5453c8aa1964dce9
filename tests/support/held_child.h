// A child process that takes something (locks, opens) and holds it until it is let go: the
// parent learns through a pipe that it is ready, and lets it go by closing another pipe, so
// that tests synchronise with the child without sleeping. The child closes every descriptor it
// inherited besides standard input, output and error and its two pipe ends, so that no other
// child keeps its pipe open and the parent's files stay the parent's.
#pragma once
#include <sys/types.h>

#include <functional>

namespace testenv {

class HeldChild {
 public:
  // Runs take in the child; its answer comes back as ready(). take runs after the descriptors
  // are closed: it opens what it needs itself.
  explicit HeldChild(const std::function<bool()>& take);
  HeldChild(const HeldChild&) = delete;
  HeldChild& operator=(const HeldChild&) = delete;
  ~HeldChild();

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  // Lets the child go and waits for it to end.
  void Stop();
  // Kills the child at once (as a crash would end it) and waits for it.
  void Kill();

 private:
  pid_t pid_ = -1;
  int stop_ = -1;
  bool ready_ = false;
};

}  // namespace testenv
