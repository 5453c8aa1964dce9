// orval export: a table's records into a CSV or JSON-lines file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "output.h"
#include "progress_bar.h"
#include "record_filter.h"
#include "record_output.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "export";

orval::Status NotOpened(const std::string& path, const char* why) {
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
              "when that is a terminal. A memo value that cannot be read is written as null, with\n"
              "a line on standard error, and the exit status is 1; so it is when the file holds\n"
              "fewer records than its header counts. An export that fails otherwise leaves no file\n"
              "behind.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  if (o.Has("csv") == o.Has("json")) return UsageError(kName, "give --csv FILE or --json FILE");
  OpenedTable t;
  if (int e = OpenTableArgument(kName, o, o.positional()[0], TableText::Shown, &t)) return e;
  RecordWalk walk;
  if (!ParseRecordWalk(o, *t.cursor, &walk, &error)) return UsageError(kName, error);
  if (!ApplyRecordFilter(kName, o, *t.cursor)) return kExitFailed;
  std::string path = o.Has("csv") ? *o.Value("csv") : *o.Value("json");
  const bool toStdout = path == "-";
  FILE* file = toStdout ? stdout : std::fopen(path.c_str(), "wb");
  if (!file) {
    ReportFailure(kName, NotOpened(path, std::strerror(errno)));
    return kExitFailed;
  }
  Output out(file, toStdout ? std::string() : path);
  uint32_t total = 0;
  orval::Status s = t.cursor->RecordCount(&total);
  uint64_t done = 0;
  bool atEnd = false;
  uint64_t damaged = 0;
  {
    ProgressBar bar("exporting", s.ok() ? total : 0);
    RecordOutput records(out, o.Has("csv") ? OutputForm::Csv : OutputForm::Json, walk, *t.decoder, kName);
    records.Begin();
    orval::Status failed;
    if (s.ok()) {
      s = Walk(
          *t.cursor, walk,
          [&] {
            failed = records.Write(*t.cursor);
            bar.Update(++done);
            return failed.ok() && !out.failed();
          },
          &atEnd);
    }
    if (s.ok()) s = failed;
    if (!out.Flush() && s.ok()) s = out.failure();
    damaged = records.damagedValues();
  }
  if (!toStdout && std::fclose(file) != 0 && s.ok()) s = WriteFailure(path, errno);
  // A cut export would pass for the whole table, or for every record the condition selects.
  // Only a file is removed, never a device or a pipe that was written to.
  const bool complete = s.ok() && RecordFilterComplete(kName, *t.cursor);
  struct stat st;
  if (!complete && !toStdout && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
  if (!s.ok()) {
    if (!out.closedPipe()) ReportFailure(kName, s);
    return kExitFailed;
  }
  if (!complete) return kExitFailed;
  // Every record the file holds is in the export, the damaged values as nulls: it stays, and
  // the exit status says what it lacks.
  if (atEnd)
    if (int e = CheckRecordsHeld(kName, *t.cursor)) return e;
  return damaged ? kExitFailed : kExitOk;
}

const Command kCommand(kName, "write a table's records to a CSV or JSON file", Main);

}  // namespace
}  // namespace cli
