// Runs a piece of work in a child process, for benchmarks whose peak memory is to be the work's
// own: the child reports the seconds it measured through a pipe, and the parent takes its exit
// status and its peak resident memory.
#pragma once
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildMeasure {
  bool ok = false;  // the child reported and exited with 0
  double seconds = 0;
  long peakKb = 0;
};

// work(fd) runs in the child: it writes the seconds it took (a double) to fd and ends the
// process, with 0 when its work was right.
template <class Work>
ChildMeasure MeasureInChild(Work&& work) {
  ChildMeasure m;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return m;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    work(pipeFds[1]);
    _exit(1);
  }
  close(pipeFds[1]);
  const bool got = read(pipeFds[0], &m.seconds, sizeof m.seconds) == sizeof m.seconds;
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  m.ok = child > 0 && wait4(child, &status, 0, &usage) == child && got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  m.peakKb = usage.ru_maxrss;
  return m;
}
