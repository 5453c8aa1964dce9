#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"

namespace cli {

namespace {
std::vector<const Command*>& Registry() {
  static std::vector<const Command*> commands;
  return commands;
}
}  // namespace

Command::Command(const char* n, const char* s, CommandMain m) : name(n), summary(s), main(m) {
  Registry().push_back(this);
}

const std::vector<const Command*>& Commands() { return Registry(); }

}  // namespace cli

namespace {

void PrintUsage(FILE* out) {
  std::fputs("usage: orval COMMAND [ARGS...]\n\ncommands:\n", out);
  int width = 0;
  for (const cli::Command* c : cli::Commands()) width = std::max(width, static_cast<int>(std::strlen(c->name)));
  for (const cli::Command* c : cli::Commands()) std::fprintf(out, "  %-*s %s\n", width, c->name, c->summary);
  std::fputs("\n'orval COMMAND --help' describes a command.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    PrintUsage(stdout);
    return 0;
  }
  for (const cli::Command* c : cli::Commands()) {
    if (!std::strcmp(c->name, argv[1])) return c->main(std::vector<std::string>(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "orval: unknown command '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
