// orval count: how many records a table has.
#include <cstdio>

#include "command.h"
#include "output.h"
#include "record_filter.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

// Prints how many records of one table are visible under the options given. Main opens the table,
// sets the record filter and the choice about deleted records on the cursor, and only then asks
// the cursor for its count. Two checks surround the output: one on the filter before the number,
// one on the records held after it.
constexpr char kName[] = "count";

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"deleted", nullptr, "count deleted records too"});
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Prints the number of records of a table that are not deleted, or of all its\n"
              "records with --deleted; with --where, of those for which a condition holds.\n"
              "Records its header counts that the file does not hold are not counted, and end\n"
              "the command with exit status 1 and a message.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::NotShown, &t)) return e;
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  uint32_t count = 0;
  orval::Status s = t.cursor->SetIncludeDeleted(o.Has("deleted"));
  if (s.ok()) s = t.cursor->VisibleCount(&count);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  // An incomplete filter gives no number at all, since a partial count would look like a full one.
  if (!RecordFilterComplete(kName, *t.cursor)) return kExitFailed;
  Output out(stdout);
  out.Printf("%u\n", count);
  if (int e = FinishOutput(kName, out)) return e;
  // Comes after the number: a table with fewer records than its header says still gets its count
  // printed, and the shortfall shows in the exit status.
  return CheckRecordsHeld(kName, *t.cursor);
}

const Command kCommand(kName, "count a table's records", Main);

}  // namespace
}  // namespace cli
