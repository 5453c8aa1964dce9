// orval list: a table's records, as an aligned table, CSV or JSON lines.
#include <cstdio>

#include "command.h"
#include "output.h"
#include "record_filter.h"
#include "record_output.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "list";

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  for (const OptionSpec& s : RecordWalkSpecs()) specs.push_back(s);
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  specs.push_back({"csv", nullptr, "write CSV (RFC 4180) with a header row"});
  specs.push_back({"json", nullptr, "write one JSON object a line"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Lists a table's records in record-number order: as a table with the record number\n"
              "first, as CSV or as JSON. Text is converted to UTF-8 from the table's code page.\n"
              "Deleted records are left out unless --deleted is given; --where keeps the records\n"
              "for which a condition holds. A memo value that cannot be read shows as null, with a\n"
              "line on standard error, and the exit status is 1; so it is when the file holds\n"
              "fewer records than its header counts.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  if (o.Has("csv") && o.Has("json")) return UsageError(kName, "give --csv or --json, not both");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  RecordWalk walk;
  if (!ParseRecordWalk(o, *t.cursor, &walk, &error)) return UsageError(kName, error);
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  OutputForm form = o.Has("csv") ? OutputForm::Csv : o.Has("json") ? OutputForm::Json : OutputForm::Table;
  Output out(stdout);
  RecordOutput records(out, form, walk, *t.decoder, kName);
  records.Begin();
  orval::Status failed;
  bool atEnd = false;
  orval::Status s = Walk(
      *t.cursor, walk,
      [&] {
        failed = records.Write(*t.cursor);
        return failed.ok() && !out.failed();
      },
      &atEnd);
  if (s.ok()) s = failed;
  if (!s.ok()) {
    out.Flush();
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (int e = FinishOutput(kName, out)) return e;
  // Each shortfall is reported, and any of them makes the exit status 1.
  const bool filtered = RecordFilterComplete(kName, *t.cursor);
  const int held = atEnd ? CheckRecordsHeld(kName, *t.cursor) : kExitOk;
  return filtered && held == kExitOk && !records.damagedValues() ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "list a table's records", Main);

}  // namespace
}  // namespace cli
