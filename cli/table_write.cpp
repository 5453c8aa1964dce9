/*
 * Parses the arguments of the commands that change a table, opens the table with its index files,
 * and deletes or recalls records in two passes. MarkRecords shows the full path: options, record
 * numbers and the lock wait are checked before the table is opened. The first pass goes to each
 * record and locks it, or checks it under one table lock when the list is long. The second goes
 * back and changes the records whose mark differs. Locks are given up last, after success and
 * failure alike.
 */
#include "table_write.h"

#include <cstdio>
#include <cstdlib>

#include "key_order.h"
#include "report.h"
#include "value_input.h"

namespace cli {
namespace {
constexpr uint32_t kDefaultWaitMs = 5000;
// Fewer than a client's record locks (100), with room for the ones it holds.
constexpr size_t kMostRecordLocks = 90;
}  // namespace

std::vector<OptionSpec> WriteOptionSpecs() {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.insert(specs.begin(),
               {{"wait", "MS",
                 "how long to wait for a record or table lock another program holds: milliseconds, or forever "
                 "(default 5000)"},
                {"index", "FILE", "an NDX file of the table whose keys follow the changes too (repeat for more)"}});
  return specs;
}

int OpenTableForWriting(const char* command, const Options& options, const std::string& path, OpenedTable* table,
                        bool readsRecords) {
  // A nonzero status ends the call here, because the index files are opened on the cursor that
  // this step puts into table.
  if (int e = OpenTableArgument(command, options, path, TableText::Shown, table, readsRecords, true)) return e;
  return OpenIndexFiles(command, options, *table->cursor) ? kExitOk : kExitFailed;
}

bool LockWaitOption(const Options& options, orval::LockOptions* wait, std::string* error) {
  // Set before the option is looked at, so a command line without --wait leaves with a usable
  // wait.
  wait->waitMs = kDefaultWaitMs;
  const std::optional<std::string> value = options.Value("wait");
  if (!value) return true;
  if (*value == "forever") {
    wait->waitMs = orval::LockOptions::kWaitForever;
    return true;
  }
  char* end = nullptr;
  const unsigned long ms = std::strtoul(value->c_str(), &end, 10);
  // strtoul accepts a minus sign and wraps the value, so "-1" is refused by its first character.
  // The number equal to kWaitForever is refused too: only the word forever selects it.
  if (value->empty() || *end != '\0' || (*value)[0] == '-' || ms >= orval::LockOptions::kWaitForever) {
    *error = "--wait takes milliseconds or forever, not " + *value;
    return false;
  }
  wait->waitMs = static_cast<uint32_t>(ms);
  return true;
}

orval::Status SetAssignments(const orval::Cursor& cursor, const std::vector<std::string>& assignments,
                             orval::Record* record) {
  for (const std::string& a : assignments) {
    std::string name, value;
    if (!SplitAssignment(a, &name, &value))
      return orval::Status(orval::Code::InvalidParameter, "\"" + a + "\" is no FIELD=VALUE");
    const orval::Field* f = cursor.FindField(name);
    if (!f)
      return orval::Status(orval::Code::InvalidParameter, "the table has no field " + name, cursor.properties().path,
                           name);
    // Refusals made in value_input.cpp carry no path, so the table's is added; a status that
    // already has one passes unchanged.
    if (orval::Status s = SetTypedValue(record, *f, value); !s.ok())
      return s.path().empty() ? orval::Status(s.code(), s.message(), cursor.properties().path, s.field()) : s;
  }
  return orval::Status();
}

bool ParseRecordNumber(const std::string& text, uint32_t* number) {
  // Ten characters are enough for INT32_MAX (2147483647) and too few to overflow strtoull.
  // "4294967295" passes this line and fails the range test below.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10) return false;
  const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
  if (n == 0 || n > INT32_MAX) return false;
  *number = static_cast<uint32_t>(n);
  return true;
}

orval::Status GoToRecord(orval::Cursor& cursor, uint32_t number) {
  // Must come before GoTo so that a deleted record can be reached, which recalling needs. The
  // setting stays on the cursor afterwards.
  orval::Status s = cursor.SetIncludeDeleted(true);
  if (s.ok()) s = cursor.GoTo(number);
  if (s.Is(orval::Code::EndOfTable))
    return orval::Status(s.code(), "the table has no record " + std::to_string(number), cursor.properties().path);
  return s;
}

int MarkRecords(const char* command, const std::vector<std::string>& args, bool deleted, const char* description) {
  std::vector<OptionSpec> specs = WriteOptionSpecs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(command, error);
  if (o.help()) {
    PrintHelp(stdout, command, "[OPTIONS] TABLE RECNO ...",
              (std::string(description) +
               "\nEach record is changed under its lock, waiting for another program's as --wait says.")
                  .c_str(),
              specs);
    return kExitOk;
  }
  if (o.positional().size() < 2) return UsageError(command, "give TABLE RECNO ...");
  std::vector<uint32_t> numbers;
  for (size_t i = 1; i < o.positional().size(); ++i) {
    uint32_t n = 0;
    if (!ParseRecordNumber(o.positional()[i], &n))
      return UsageError(command, "\"" + o.positional()[i] + "\" is no record number from 1");
    numbers.push_back(n);
  }
  orval::LockOptions wait;
  if (!LockWaitOption(o, &wait, &error)) return UsageError(command, error);
  OpenedTable t;
  if (int e = OpenTableForWriting(command, o, o.positional()[0], &t, false)) return e;
  orval::Cursor& c = *t.cursor;
  // Every record is locked before the first is changed, so that a record another program holds
  // leaves all of them as they were; many records take the table lock instead.
  const bool wholeTable = numbers.size() > kMostRecordLocks;
  orval::Status s = wholeTable ? c.LockTable(wait) : orval::Status();
  // Under the table lock this pass still visits each record, so a number the table lacks is found
  // before any change.
  for (size_t i = 0; s.ok() && i < numbers.size(); ++i) {
    s = GoToRecord(c, numbers[i]);
    if (s.ok() && !wholeTable) {
      s = c.LockRecord(wait);
      if (!s.ok()) s = orval::Status(s.code(), "record " + std::to_string(numbers[i]) + ": " + s.message(), s.path());
    }
    if (!s.ok()) s = orval::Status(s.code(), s.message() + "; nothing was changed", s.path());
  }
  for (size_t i = 0; s.ok() && i < numbers.size(); ++i) {
    s = GoToRecord(c, numbers[i]);
    // The test also covers a repeated number: for "5 5" the second visit finds the record already
    // as asked and skips it.
    if (s.ok() && c.deleted() != deleted) s = deleted ? c.Delete(wait) : c.Recall(wait);
    if (!s.ok()) {
      const std::string done = i == 0 ? "" : "; the records named before it were changed";
      s = orval::Status(s.code(), "record " + std::to_string(numbers[i]) + ": " + s.message() + done, s.path());
    }
  }
  // Runs whatever the passes returned. Its own failure is reported only when nothing failed
  // earlier, so the first error is the one shown.
  const orval::Status released = wholeTable ? c.UnlockTable(true) : c.UnlockAllRecords();
  if (s.ok()) s = released;
  if (!s.ok()) {
    ReportFailure(command, s);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace cli
