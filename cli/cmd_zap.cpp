// orval zap: every record and memo value of a table removed, its indexes made again, empty.
// At a terminal the command asks first; otherwise it wants --yes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "zap";

// A yes at the terminal; anything else, or the end of input, is a no.
bool Confirmed(const std::string& table, uint32_t records) {
  std::fprintf(stderr, "orval zap: remove all %u records of %s? [y/N] ", records, table.c_str());
  std::fflush(stderr);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return false;
  return line[0] == 'y' || line[0] == 'Y';
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"yes", nullptr, "empty the table without asking (needed when standard input is no terminal)"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Removes every record of the table and every value of its memo file, and builds its\n"
              "production index again, empty. Asks at a terminal first; --yes empties it without\n"
              "asking. The table must not be open anywhere else.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  const bool atTerminal = isatty(STDIN_FILENO) != 0;
  if (!o.Has("yes") && !atTerminal) return UsageError(kName, "standard input is no terminal to ask at: give --yes");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::NotShown, &t, false, true, true)) return e;
  uint32_t records = 0;
  if (orval::Status s = t.cursor->RecordCount(&records); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (!o.Has("yes") && !Confirmed(o.positional()[0], records)) {
    std::fprintf(stderr, "orval zap: not confirmed; the table is as it was\n");
    return kExitFailed;
  }
  if (orval::Status s = t.cursor->Zap(); !s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  std::fprintf(stderr, "orval zap: %u records removed\n", records);
  return kExitOk;
}

const Command kCommand(kName, "remove every record of a table", Main);

}  // namespace
}  // namespace cli
