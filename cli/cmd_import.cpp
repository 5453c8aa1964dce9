// orval import: a new table made from a CSV or JSON-lines file, its fields named after the
// columns and typed by their values (or given), and the rows appended.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "engine_start.h"
#include "import_fields.h"
#include "import_source.h"
#include "orval/record.h"
#include "progress_bar.h"
#include "report.h"
#include "table_open.h"
#include "table_spec_args.h"
#include "value_input.h"

namespace cli {
namespace {

constexpr char kName[] = "import";

// The fields of the columns (after the deletion mark, when the first column is one): each
// given field takes the column of its name, the others are inferred.
bool FieldsOf(const ImportRows& rows, size_t first, const std::vector<orval::FieldSpec>& given,
              std::vector<orval::FieldSpec>* fields, std::string* error) {
  const std::vector<std::string> columns(rows.names.begin() + static_cast<long>(first), rows.names.end());
  const std::vector<std::string> names = FieldNamesFor(columns);
  std::vector<bool> used(given.size());
  for (size_t i = 0; i < names.size(); ++i) {
    size_t g = 0;
    while (g < given.size() && !SameFieldName(given[g].name, names[i])) ++g;
    if (g < given.size()) {
      fields->push_back(given[g]);
      used[g] = true;
    } else {
      fields->push_back(InferField(names[i], rows, first + i));
    }
  }
  for (size_t g = 0; g < given.size(); ++g) {
    if (!used[g]) {
      *error = "no column holds the field " + given[g].name;
      return false;
    }
  }
  return true;
}

// Sets the cell's value on the record: text, numbers, dates and logicals as orval append reads
// them; a memo's text as it stands (never a file it names); OLE and binary values in the
// hexadecimal of orval export.
orval::Status SetCell(orval::Record* r, const orval::Field& f, const ImportCell& cell) {
  if (cell.empty()) return orval::Status();
  switch (f.letter) {
    case 'M': return r->SetMemoText(f.number, cell.text);
    case 'G':
    case 'B': {
      std::string bytes;
      if (!ReadHex(cell.text, &bytes))
        return orval::Status(orval::Code::ValueDoesNotFit, "not hexadecimal bytes", {}, f.name);
      return r->SetMemo(f.number, bytes);
    }
    case '_': return orval::Status();  // the lock field is the driver's to write
  }
  return SetTypedValue(r, f, cell.text);
}

// The record of each row, every value checked against its field before any is written.
orval::Status RecordsOf(orval::Cursor& cursor, const ImportRows& rows, size_t first, const std::string& path,
                        std::vector<orval::Record>* records) {
  const std::vector<orval::Field>& fields = cursor.fields();
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    const std::vector<ImportCell>& row = rows.rows[i];
    orval::Record record = cursor.NewRecord();
    for (size_t f = 0; f < fields.size() && first + f < row.size(); ++f) {
      orval::Status s = SetCell(&record, fields[f], row[first + f]);
      if (!s.ok())
        return orval::Status(s.code(),
                             "row " + std::to_string(i + 1) + ", field " + fields[f].name + ": " + s.message(), path,
                             fields[f].name);
    }
    records->push_back(std::move(record));
  }
  return orval::Status();
}

// Appends the records, marking deleted those the deletion column marks.
orval::Status AppendRecords(orval::Cursor& cursor, const ImportRows& rows, size_t first,
                            const std::vector<orval::Record>& records) {
  ProgressBar bar("importing", records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (orval::Status s = cursor.Append(records[i]); !s.ok()) return s;
    bool deleted = false;
    if (first && ReadLogical(rows.rows[i][0].text, &deleted) && deleted)
      if (orval::Status s = cursor.Delete(); !s.ok()) return s;
    bar.Update(i + 1);
  }
  return orval::Status();
}

bool ReadInput(const Options& o, ImportRows* rows) {
  const bool csv = o.Has("csv");
  const std::string path = csv ? *o.Value("csv") : *o.Value("json");
  FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!in) {
    ReportFailure(kName, orval::Status(orval::Code::CannotOpen,
                                       std::string("the input file cannot be read: ") + std::strerror(errno), path));
    return false;
  }
  std::string error;
  const bool read = csv ? ReadCsv(in, rows, &error) : ReadJsonLines(in, rows, &error);
  if (in != stdin) std::fclose(in);
  if (!read) ReportFailure(kName, orval::Status(orval::Code::InvalidParameter, error, path));
  return read;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = CreateOptionSpecs();
  specs.push_back({"csv", "FILE", "read CSV with a header row from FILE ('-': standard input)"});
  specs.push_back({"json", "FILE", "read one JSON object a line from FILE ('-': standard input)"});
  for (const OptionSpec& s : CreateEngineOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE --csv FILE | --json FILE [FIELD...]",
              "Creates a table from a CSV file (names in the header row) or a JSON-lines file and\n"
              "appends its rows. Field names come from the columns, made valid and unique; each\n"
              "field's type and width come from its values: L for T and F, D for dates YYYY-MM-DD,\n"
              "N for numbers, else C as wide as the longest value (M beyond 254). A FIELD given as\n"
              "NAME:TYPE[:WIDTH[:DECIMALS]] sets the field of that column. A first column _deleted, as\n"
              "orval export --deleted writes it, marks deleted records. Text is UTF-8; every value is\n"
              "checked before the first record is written. A long import shows its progress on\n"
              "standard error when that is a terminal; one that fails removes the table it made.",
              specs);
    return kExitOk;
  }
  if (o.positional().empty()) return UsageError(kName, "give TABLE");
  if (o.Has("csv") == o.Has("json")) return UsageError(kName, "give --csv FILE or --json FILE");
  std::vector<orval::FieldSpec> given;
  if (!ParseFieldArgs(o.positional(), 1, &given, &error)) return UsageError(kName, error);
  orval::TableSpec spec;
  if (!ApplyCreateOptions(o, &spec, &error)) return UsageError(kName, error);
  ImportRows rows;
  if (!ReadInput(o, &rows)) return kExitFailed;
  const size_t first = !rows.names.empty() && rows.names[0] == kDeletedColumn ? 1 : 0;
  if (rows.names.size() == first) return UsageError(kName, "the input has no columns");
  if (!FieldsOf(rows, first, given, &spec.fields, &error)) return UsageError(kName, error);

  std::unique_ptr<orval::Engine> engine;
  if (!StartEngineForCreate(kName, o, &engine)) return kExitFailed;
  std::unique_ptr<orval::Database> db;
  std::string path;
  if (!CreateTableArgument(kName, engine.get(), o.positional()[0], spec, &db, &path)) return kExitFailed;
  orval::Status s;
  {
    std::unique_ptr<orval::Cursor> cursor;
    std::vector<orval::Record> records;
    s = db->OpenTable(path, orval::OpenOptions{false, true}, &cursor);
    if (s.ok()) s = RecordsOf(*cursor, rows, first, path, &records);
    if (s.ok()) s = AppendRecords(*cursor, rows, first, records);
  }
  if (!s.ok()) {
    // A table cut short would pass for the whole input.
    if (std::vector<std::string> removed; !db->DropTable(path, &removed).ok())
      std::fprintf(stderr, "orval import: %s stays, incomplete\n", path.c_str());
    ReportFailure(kName, s);
    return kExitFailed;
  }
  std::fprintf(stderr, "orval import: %zu records into %s\n", rows.rows.size(), path.c_str());
  return kExitOk;
}

const Command kCommand(kName, "create a table from a CSV or JSON-lines file", Main);

}  // namespace
}  // namespace cli
