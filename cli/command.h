// The orval program's commands: each command file registers itself with a static Command, and
// main() dispatches on the first argument.
#pragma once
#include <string>
#include <vector>

namespace cli {

// Runs a command with its arguments (the command name removed); returns the exit status.
using CommandMain = int (*)(const std::vector<std::string>& args);

struct Command {
  Command(const char* name, const char* summary, CommandMain main);
  const char* name;
  const char* summary;
  CommandMain main;
};

const std::vector<const Command*>& Commands();

}  // namespace cli
