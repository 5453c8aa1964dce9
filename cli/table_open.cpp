/*
 * Opens a table from a command-line path in a fixed order: check --encoding, start the engine,
 * register the answers to its questions, open the directory's database, open the cursor, then get
 * the text decoder. From the database on, one Status carries the result: after a failure the
 * remaining steps are skipped and a single report follows. What was opened by then stays in the
 * OpenedTable, whose destructor releases it.
 */
#include "table_open.h"

#include "engine_start.h"
#include "input_request.h"
#include "report.h"
#include "table_login.h"

namespace cli {

OpenedTable::~OpenedTable() {
  // In reverse of opening: the cursor belongs to the database, both to the engine.
  cursor.reset();
  database.reset();
  engine.reset();
}

std::vector<OptionSpec> TableOptionSpecs() {
  std::vector<OptionSpec> specs = {
      {"answer", "CHOICE",
       "the choice (its keyword or number) to make when the driver asks and standard input is no terminal",
       OptionGroup::Table},
      {"encoding", "NAME",
       "the character set of the table's text (a code page number or a name such as cp1250, windows-1252, "
       "latin-1 or utf-8), in place of the table's own",
       OptionGroup::Table},
  };
  for (const OptionSpec& s : LoginOptionSpecs()) specs.push_back(s);
  for (const OptionSpec& s : EngineOptionSpecs()) specs.push_back(s);
  return specs;
}

// "data/cust" gives "data" and "cust"; "cust" gives "." and "cust". "/cust" needs its own case,
// since the part before the slash is empty and the directory is "/".
void SplitTablePath(const std::string& path, std::string* dir, std::string* name) {
  size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// An --encoding that is a command-line error whatever the table: 0 when it is none.
int CheckEncoding(const char* command, const std::string& encoding) {
  std::unique_ptr<orval::TextDecoder> decoder;
  orval::Status s = orval::TextDecoder::ForName(encoding, &decoder);
  // Other failures of ForName return 0 here and are left to the open, where SetEncoding gets the
  // same name.
  if (s.Is(orval::Code::ValueDoesNotFit)) return UsageError(command, "--encoding " + s.message());
  if (s.ok() && !decoder->bytewise())
    return UsageError(command, "--encoding " + encoding +
                                   ": its characters all take several bytes, and a table's text is in single bytes");
  return 0;
}

}  // namespace

int OpenTableArgument(const char* command, const Options& options, const std::string& path, TableText text,
                      OpenedTable* table, bool readsRecords, bool forWriting, bool exclusive) {
  const std::optional<std::string> encoding = options.Value("encoding");
  if (encoding)
    if (int usage = CheckEncoding(command, *encoding)) return usage;
  if (!StartEngine(command, options, &table->engine)) return kExitFailed;
  // Both kinds of answers are registered before the database is opened, because the driver may ask
  // while opening. The address of table->cancelled is handed over, so *table must stay in place
  // while the engine can ask.
  AnswerInputRequests(command, table->engine.get(), options.Value("answer"), &table->cancelled);
  AnswerLogins(command, table->engine.get(), options);
  std::string dir, name;
  SplitTablePath(path, &dir, &name);
  orval::Status s = orval::Database::Open(table->engine.get(), dir, &table->database);
  if (s.ok()) s = table->database->OpenTable(name, orval::OpenOptions{!forWriting, exclusive}, &table->cursor);
  // Without the read right every record reads blank: a blank table is not what the file holds.
  if (s.ok() && readsRecords && !table->cursor->properties().rights.read)
    s = orval::Status(orval::Code::NoTableRight, "the user may not read the table's records",
                      table->cursor->properties().path);
  if (s.ok() && encoding) s = table->cursor->SetEncoding(*encoding);
  if (s.ok()) {
    // Asked after SetEncoding, so that a character set given by the user is the one returned. A
    // failure is dropped when the command shows no text; otherwise the hint to use --encoding is
    // added, to this failure only and not to those of earlier steps.
    s = table->cursor->GetDecoder(&table->decoder);
    if (!s.ok() && text == TableText::NotShown) s = orval::Status();
    if (!s.ok()) s = orval::Status(s.code(), s.message() + "; give --encoding", s.path());
  }
  if (!s.ok()) {
    // A cancelled question is not a failure by itself; it only changes the wording of one.
    if (table->cancelled) s = orval::Status(s.code(), "the open was cancelled: " + s.message(), s.path());
    ReportFailure(command, s);
    return kExitFailed;
  }
  return kExitOk;
}

// Meant for after the reading: output already written stays, and only the exit code and the
// message tell of the shortfall.
int CheckRecordsHeld(const char* command, orval::Cursor& cursor) {
  orval::Status s = cursor.CheckRecordCount();
  if (s.ok()) return kExitOk;
  ReportFailure(command, s);
  return kExitFailed;
}

}  // namespace cli
