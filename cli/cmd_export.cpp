// orval export: a table's records into a CSV or JSON-lines file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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

// Whether another descriptor of this process names the file own describes: the table, its memo
// file or an index the cursor holds open. Emptying such a file would destroy what is exported.
bool HeldElsewhere(int fd, const struct stat& own) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    int other = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), other).ec != std::errc() || other == fd) continue;
    struct stat st;
    if (fstat(other, &st) == 0 && st.st_dev == own.st_dev && st.st_ino == own.st_ino) return true;
  }
  return false;
}

// The export file, emptied only once it is known to be none of the table's own files.
FILE* OpenExportFile(const std::string& path, orval::Status* failure) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *failure = NotOpened(path, std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && HeldElsewhere(fd, st)) {
    close(fd);
    *failure = orval::Status(orval::Code::InvalidParameter, "the output file is a file of the table", path);
    return nullptr;
  }
  FILE* file = nullptr;
  if ((regular && ftruncate(fd, 0) != 0) || !(file = fdopen(fd, "wb"))) {
    *failure = NotOpened(path, std::strerror(errno));
    close(fd);
  }
  return file;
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
  orval::Status opened;
  FILE* file = toStdout ? stdout : OpenExportFile(path, &opened);
  if (!file) {
    ReportFailure(kName, opened);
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
