// orval list: a table's records, as an aligned table, CSV or JSON lines.
#include <cstdio>

#include "command.h"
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
              "for which a condition holds.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  if (o.Has("csv") && o.Has("json")) return UsageError(kName, "give --csv or --json, not both");
  OpenedTable t;
  if (!OpenTableArgument(kName, o, o.positional()[0], &t)) return kExitFailed;
  RecordWalk walk;
  if (!ParseRecordWalk(o, *t.cursor, &walk, &error)) return UsageError(kName, error);
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  OutputForm form = o.Has("csv") ? OutputForm::Csv : o.Has("json") ? OutputForm::Json : OutputForm::Table;
  RecordOutput out(stdout, form, walk, *t.decoder);
  out.Begin();
  orval::Status failed;
  orval::Status s = Walk(*t.cursor, walk, [&] {
    failed = out.Write(*t.cursor);
    return failed.ok();
  });
  if (s.ok()) s = failed;
  bool written = out.Finish();
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  if (!written) {
    std::fprintf(stderr, "orval %s: standard output could not be written\n", kName);
    return kExitFailed;
  }
  return RecordFilterComplete(kName, *t.cursor) ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "list a table's records", Main);

}  // namespace
}  // namespace cli
