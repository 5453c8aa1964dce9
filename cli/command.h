// The orval program's commands: each command file registers itself with a static Command, and
// main() dispatches on the first argument.
#pragma once
#include <string>
#include <string_view>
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

// Every command, by name.
std::vector<const Command*> Commands();
// The command of that name, or null.
const Command* FindCommand(std::string_view name);
// The command a mistyped name most likely meant: one a letter or two away (a transposed pair
// counts as one), or the only one that starts with it; null when none is that near.
const Command* NearestCommand(std::string_view name);

}  // namespace cli
