// orval export: a table's records into a CSV or JSON-lines file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "progress_bar.h"
#include "record_filter.h"
#include "record_output.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "export";

orval::Status NotWritten(const std::string& path, const char* why) {
  return orval::Status(orval::Code::NoWriteAccess, std::string("the output file could not be written: ") + why, path);
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  for (const OptionSpec& s : RecordWalkSpecs()) specs.push_back(s);
  for (const OptionSpec& s : RecordFilterSpecs()) specs.push_back(s);
  specs.push_back({"csv", "FILE", "write CSV (RFC 4180) with a header row to FILE ('-': standard output)"});
  specs.push_back({"json", "FILE", "write one JSON object a line to FILE ('-': standard output)"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE --csv FILE | --json FILE",
              "Writes a table's records in record-number order to a file, with text in UTF-8.\n"
              "Deleted records are left out unless --deleted is given; --where keeps the records\n"
              "for which a condition holds. A long export shows its progress on standard error\n"
              "when that is a terminal.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  if (o.Has("csv") == o.Has("json")) return UsageError(kName, "give --csv FILE or --json FILE");
  OpenedTable t;
  if (!OpenTableArgument(kName, o, o.positional()[0], &t)) return kExitFailed;
  RecordWalk walk;
  if (!ParseRecordWalk(o, *t.cursor, &walk, &error)) return UsageError(kName, error);
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  std::string path = o.Has("csv") ? *o.Value("csv") : *o.Value("json");
  FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!file) {
    ReportFailure(kName, NotWritten(path, std::strerror(errno)));
    return kExitFailed;
  }
  uint32_t total = 0;
  orval::Status s = t.cursor->RecordCount(&total);
  uint64_t done = 0;
  {
    ProgressBar bar("exporting", s.ok() ? total : 0);
    RecordOutput out(file, o.Has("csv") ? OutputForm::Csv : OutputForm::Json, walk, *t.decoder);
    out.Begin();
    orval::Status failed;
    if (s.ok()) {
      s = Walk(*t.cursor, walk, [&] {
        failed = out.Write(*t.cursor);
        bar.Update(++done);
        return failed.ok();
      });
    }
    if (s.ok()) s = failed;
    if (!out.Finish() && s.ok()) s = NotWritten(path, std::strerror(errno));
  }
  if (file != stdout && std::fclose(file) != 0 && s.ok()) s = NotWritten(path, std::strerror(errno));
  // A cut export would pass for the whole table, or for every record the condition selects.
  const bool complete = s.ok() && RecordFilterComplete(kName, *t.cursor);
  if (!complete && file != stdout) std::remove(path.c_str());
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return complete ? kExitOk : kExitFailed;
}

const Command kCommand(kName, "write a table's records to a CSV or JSON file", Main);

}  // namespace
}  // namespace cli
