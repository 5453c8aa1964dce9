// orval update: changes fields of one record.
#include "command.h"
#include "report.h"
#include "table_open.h"
#include "table_write.h"

namespace cli {
namespace {

constexpr char kName[] = "update";

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = WriteOptionSpecs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE RECNO FIELD=VALUE ...",
              "Changes the fields named of record RECNO, a deleted one too; the other fields keep\n"
              "what they hold. Values are written as orval append takes them. A value that does\n"
              "not fit its field stops the command before anything is written. The record is\n"
              "changed under its lock, waiting for another program's as --wait says.",
              specs);
    return kExitOk;
  }
  // Three arguments are the least that make sense: the table, the record number and one
  // assignment.
  if (o.positional().size() < 3) return UsageError(kName, "give TABLE RECNO FIELD=VALUE ...");
  uint32_t recno = 0;
  if (!ParseRecordNumber(o.positional()[1], &recno)) return UsageError(kName, "RECNO is a record number from 1");
  orval::LockOptions wait;
  if (!LockWaitOption(o, &wait, &error)) return UsageError(kName, error);
  OpenedTable t;
  // A nonzero result is already the exit status to return; zero means that t is open and its
  // cursor can be used.
  if (int e = OpenTableForWriting(kName, o, o.positional()[0], &t, true)) return e;
  orval::Record record;
  // From here each step runs only if the one before it succeeded, and s keeps the first failure
  // for the single report below.
  orval::Status s = GoToRecord(*t.cursor, recno);
  if (s.ok()) s = t.cursor->EditRecord(&record);
  // The assignments start at the third argument. They change only the record in memory, so a value
  // that is refused ends the chain before Update is reached.
  if (s.ok())
    s = SetAssignments(*t.cursor, std::vector<std::string>(o.positional().begin() + 2, o.positional().end()), &record);
  if (s.ok()) s = t.cursor->Update(record, wait);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return kExitOk;
}

const Command kCommand(kName, "change fields of a record", Main);

}  // namespace
}  // namespace cli
