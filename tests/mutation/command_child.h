// Runs one orval command as the program would, in a child process of its own: its standard
// output and standard error captured, its exit status or the signal that ended it, and a
// watchdog that ends a run taking longer than a generous limit.
#pragma once
#include <string>
#include <vector>

namespace mutation {

struct CommandRun {
  int status = -1;  // the exit status; -1 when a signal ended the run
  int signal = 0;
  bool overran = false;  // the watchdog ended it
  std::string out, err;
};

// args: the command's name and its arguments, as after "orval".
CommandRun RunCommand(const std::vector<std::string>& args, unsigned limitSeconds);

}  // namespace mutation
