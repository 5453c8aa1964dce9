/*
 * Forks a child that runs one command with its output sent to two memory files, waits for it to
 * end, then reads both files back. Nobody has to drain a memory file as they would a pipe, so the
 * reading can wait until the child is gone.
 */
#include "command_child.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "command.h"

namespace mutation {
namespace {

std::string ReadBack(int fd) {
  std::string text;
  char buffer[65536];
  for (off_t at = 0;;) {
    // The child's writes move the offset it shares with this descriptor; pread takes its own and
    // starts at 0.
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(fd);
  return text;
}

}  // namespace

CommandRun RunCommand(const std::vector<std::string>& args, unsigned limitSeconds) {
  CommandRun run;
  const int out = memfd_create("orval-out", 0), err = memfd_create("orval-err", 0);
  if (out < 0 || err < 0) return run;
  // Text still buffered here would be copied by the fork and printed again by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(limitSeconds);
    std::signal(SIGPIPE, SIG_DFL);
    // No question of the driver may wait for an answer at a terminal.
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    const cli::Command* command = cli::FindCommand(args[0]);
    const int status = command ? command->main(std::vector<std::string>(args.begin() + 1, args.end())) : 127;
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.overran = run.signal == SIGALRM;
  }
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  return run;
}

}  // namespace mutation
