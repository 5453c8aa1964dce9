// Another program run by a test, spoken to line by line through its standard input and output:
// tests synchronise with it by its answers, never by sleeping. Its standard error stays the
// test's. When the test lets it go (or ends), its standard input closes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testenv {

class ChildProgram {
 public:
  // Runs argv[0] (a path) with the arguments that follow.
  explicit ChildProgram(const std::vector<std::string>& argv);
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  ~ChildProgram();

  pid_t pid() const { return pid_; }
  // The next line the program writes, without its newline; empty at its end.
  std::string ReadLine();
  void WriteLine(const std::string& line);
  // Writes a command and reads the answer.
  std::string Ask(const std::string& command);
  // Closes its standard input and waits: its exit status, or -1 when it did not exit.
  int Finish();
  // Kills it at once, as a crash would end it, and waits.
  void Kill();

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace testenv
