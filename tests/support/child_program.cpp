/*
 * Runs another program over two pipes and turns their byte streams into whole lines. WriteLine
 * sends text through in_; ReadLine takes chunks from out_ and keeps whatever follows a newline in
 * buffered_ for the next call. Finish, which Kill and the destructor also use, closes both ends,
 * reaps the process and resets the members to -1, so calling it again is harmless.
 */
#include "child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testenv {

ChildProgram::ChildProgram(const std::vector<std::string>& argv) {
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The copies made by dup2 lack the close-on-exec flag, so they survive execv while the
    // original pipe descriptors close.
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv fails. _exit avoids running the exit handlers and flushing the stream
    // buffers copied from the test.
    _exit(127);
  }
  close(toChild[0]);
  // While the parent held this write end, ReadLine would never see the end of the program's
  // output.
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  // A program that ended early must not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

ChildProgram::~ChildProgram() { Finish(); }

std::string ChildProgram::ReadLine() {
  for (;;) {
    size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    char buf[256];
    ssize_t n = out_ < 0 ? 0 : read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string rest;
      rest.swap(buffered_);
      return rest;
    }
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

void ChildProgram::WriteLine(const std::string& line) {
  std::string text = line + "\n";
  for (size_t put = 0; in_ >= 0 && put < text.size();) {
    ssize_t n = write(in_, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    put += static_cast<size_t>(n);
  }
}

std::string ChildProgram::Ask(const std::string& command) {
  WriteLine(command);
  return ReadLine();
}

int ChildProgram::Finish() {
  // Closed before the wait, since a program reading until end of input would otherwise never end.
  if (in_ >= 0) close(in_);
  in_ = -1;
  int status = 0;
  bool waited = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
  pid_ = -1;
  if (out_ >= 0) close(out_);
  out_ = -1;
  return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProgram::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  Finish();
}

}  // namespace testenv
