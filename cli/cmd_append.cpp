// orval append: new records, one of FIELD=VALUE arguments or one for each row of a CSV file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>

#include "command.h"
#include "csv_reader.h"
#include "progress_bar.h"
#include "report.h"
#include "table_open.h"
#include "table_write.h"
#include "value_input.h"

namespace cli {
namespace {

// Adds records to an existing table, either one built from FIELD=VALUE arguments or one for each
// data row of a CSV file. Main parses the options, opens the table for writing and takes one of
// the two paths, which share the cursor and the lock wait. On the CSV path ReadInput loads the
// whole text, ReadRows turns it into records in memory, and AppendCsv writes them in file order.
// Checking comes before the first write, so a bad value leaves the table as it was; a failure
// during the writes leaves the earlier rows in place.
constexpr char kName[] = "append";

orval::Status Refused(const std::string& why) { return orval::Status(orval::Code::InvalidParameter, why); }

// Reads all of path, or standard input for "-", into text, and returns false when the file cannot
// be opened or a read breaks. Binary mode keeps the line ends as the file has them.
bool ReadInput(const std::string& path, std::string* text) {
  if (path == "-") {
    text->assign(std::istreambuf_iterator<char>(std::cin), {});
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// A row of the file as a record, and the line it began on.
struct Row {
  orval::Record record;
  size_t line;
};

// Every row of the CSV text turned into a record, each value checked against its field, before
// anything is written.
orval::Status ReadRows(orval::Cursor& cursor, const std::string& text, std::vector<Row>* rows) {
  CsvReader reader(text);
  std::vector<std::string> cells;
  std::string error;
  // A false result without a message means the text held no row at all; a malformed header leaves
  // its reason in error.
  if (!reader.Next(&cells, &error)) return Refused(error.empty() ? "the CSV file has no header row" : error);
  std::vector<const orval::Field*> columns;
  // Keyed by field number and not by the header's spelling, so two names that FindField resolves
  // to one field are caught as a repeat.
  std::set<uint16_t> seen;
  for (const std::string& name : cells) {
    const orval::Field* f = cursor.FindField(name);
    if (!f)
      return orval::Status(orval::Code::InvalidParameter, "the CSV header names " + name + ", no field of the table",
                           {}, name);
    if (!seen.insert(f->number).second)
      return orval::Status(orval::Code::InvalidParameter, "the CSV header names " + name + " twice", {}, name);
    columns.push_back(f);
  }
  while (reader.Next(&cells, &error)) {
    // The count starts at the first data row: with two records kept so far, the next one is row 3.
    // The header is not counted.
    const std::string where =
        "row " + std::to_string(rows->size() + 1) + " (line " + std::to_string(reader.line()) + ")";
    // columns[i] says which field cells[i] goes to, so the loop below may index both only when
    // their sizes agree.
    if (cells.size() != columns.size())
      return Refused(where + ": " + std::to_string(cells.size()) + " values for " + std::to_string(columns.size()) +
                     " columns");
    Row row{cursor.NewRecord(), reader.line()};
    for (size_t i = 0; i < cells.size(); ++i)
      if (orval::Status s = SetTypedValue(&row.record, *columns[i], cells[i]); !s.ok())
        return orval::Status(s.code(), where + ": " + s.message(), cursor.properties().path, s.field());
    rows->push_back(std::move(row));
  }
  // The loop ends both at the end of the text and at a row that cannot be read. Only error tells
  // them apart, and without this test a broken file would be appended up to the break.
  if (!error.empty()) return Refused(error);
  return orval::Status();
}

int AppendCsv(OpenedTable& t, const std::string& path, const orval::LockOptions& wait) {
  std::string text;
  if (!ReadInput(path, &text)) {
    ReportFailure(kName,
                  orval::Status(orval::Code::CannotOpen, "the CSV file cannot be read", path == "-" ? "" : path));
    return kExitFailed;
  }
  std::vector<Row> rows;
  if (orval::Status s = ReadRows(*t.cursor, text, &rows); !s.ok()) {
    ReportFailure(kName, orval::Status(s.code(), s.message() + "; nothing was written", s.path(), s.field()));
    return kExitFailed;
  }
  ProgressBar bar("appending", rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (orval::Status s = t.cursor->Append(rows[i].record, nullptr, wait); !s.ok()) {
      const std::string where = "row " + std::to_string(i + 1) + " (line " + std::to_string(rows[i].line) + ")";
      // i is also the number of rows already appended: a failure at i = 2 is reported at row 3
      // with "the 2 rows before it were written", so the user knows which rows are in the table.
      const std::string before = i == 0   ? "no row was written"
                                 : i == 1 ? "the row before it was written"
                                          : "the " + std::to_string(i) + " rows before it were written";
      ReportFailure(kName, orval::Status(s.code(), "stopped at " + where + ": " + s.message() + "; " + before, s.path(),
                                         s.field()));
      return kExitFailed;
    }
    bar.Update(i + 1);
  }
  std::fprintf(stderr, "orval %s: %zu record%s appended\n", kName, rows.size(), rows.size() == 1 ? "" : "s");
  return kExitOk;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = WriteOptionSpecs();
  specs.insert(
      specs.begin(),
      {"csv", "FILE", "append every row of a CSV file whose header row names the fields ('-': standard input)"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE FIELD=VALUE ... | TABLE --csv FILE",
              "Appends a record with the values given and prints its number; fields not named\n"
              "are blank. With --csv, appends a record for each row of a CSV file. Values are\n"
              "written as typed: text, numbers with a decimal point, dates as YYYY-MM-DD,\n"
              "logicals as T, F, Y, N, true or false, an empty value for blank, and @PATH for a\n"
              "memo, OLE or binary value read from a file. A value that does not fit its field\n"
              "stops the command before anything is written; every row of a CSV file is checked\n"
              "before the first is written. The table stays open to other programs, and the\n"
              "append waits for their locks as --wait says.",
              specs);
    return kExitOk;
  }
  if (o.positional().empty()) return UsageError(kName, "give a TABLE");
  const bool csv = o.Has("csv");
  if (csv && o.positional().size() > 1) return UsageError(kName, "give --csv FILE or FIELD=VALUE arguments, not both");
  // TABLE is the first positional argument, so a single record needs at least two.
  if (!csv && o.positional().size() < 2) return UsageError(kName, "give FIELD=VALUE arguments or --csv FILE");
  orval::LockOptions wait;
  if (!LockWaitOption(o, &wait, &error)) return UsageError(kName, error);
  OpenedTable t;
  if (int e = OpenTableForWriting(kName, o, o.positional()[0], &t, false)) return e;
  if (csv) return AppendCsv(t, *o.Value("csv"), wait);
  orval::Record record = t.cursor->NewRecord();
  const std::vector<std::string> assignments(o.positional().begin() + 1, o.positional().end());
  uint32_t number = 0;
  // A failed assignment skips Append, so no partly filled record reaches the table.
  orval::Status s = SetAssignments(*t.cursor, assignments, &record);
  if (s.ok()) s = t.cursor->Append(record, &number, wait);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  // Append has filled in number, which goes to standard output alone so that a script can read it;
  // the CSV path reports its count on standard error.
  std::printf("%u\n", number);
  return kExitOk;
}

const Command kCommand(kName, "append records to a table", Main);

}  // namespace
}  // namespace cli
