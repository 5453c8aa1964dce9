// The orval program: "orval COMMAND ...", "orval help [COMMAND]" and "orval --version".
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "orval/version.h"
#include "report.h"

namespace {

// Measures the longest command name first, so that the summaries line up in the second pass; the *
// in the format takes the width from the arguments.
void PrintUsage(FILE* out) {
  std::fputs(
      "usage: orval COMMAND [OPTIONS] [ARGS...]\n"
      "       orval help [COMMAND]\n"
      "       orval --version\n\ncommands:\n",
      out);
  int width = 0;
  for (const cli::Command* c : cli::Commands()) width = std::max(width, static_cast<int>(std::strlen(c->name)));
  for (const cli::Command* c : cli::Commands()) std::fprintf(out, "  %-*s %s\n", width, c->name, c->summary);
  std::fputs("\n'orval help COMMAND' (or 'orval COMMAND -h') describes a command and its options.\n", out);
}

// "unknown command" with the nearest one, then the usage; exit status 2.
int UnknownCommand(const char* name) {
  std::fprintf(stderr, "orval: unknown command '%s'", name);
  if (const cli::Command* near = cli::NearestCommand(name)) std::fprintf(stderr, "; did you mean '%s'?", near->name);
  std::fputs("\n\n", stderr);
  PrintUsage(stderr);
  return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    // A call without arguments is a usage error, so the text goes to standard error; help that was
    // asked for goes to standard output with success.
    PrintUsage(stderr);
    return cli::kExitUsage;
  }
  const char* first = argv[1];
  if (!std::strcmp(first, "--version")) {
    std::printf("orval %s\n", ORVAL_VERSION);
    return cli::kExitOk;
  }
  // A bare "help" ends here, so argv[2] exists where "help" is handled below.
  if (!std::strcmp(first, "--help") || !std::strcmp(first, "-h") || (!std::strcmp(first, "help") && argc == 2)) {
    PrintUsage(stdout);
    return cli::kExitOk;
  }
  if (!std::strcmp(first, "help")) {
    const cli::Command* c = cli::FindCommand(argv[2]);
    // The command prints its own help, so "orval help X" shows what "orval X --help" does.
    return c ? c->main({"--help"}) : UnknownCommand(argv[2]);
  }
  // Skips the program's and the command's names; with nothing after them the list is empty.
  if (const cli::Command* c = cli::FindCommand(first)) return c->main(std::vector<std::string>(argv + 2, argv + argc));
  return UnknownCommand(first);
}
