// orval sql: SQL over the tables of a directory through the SQL module: a statement's rows in
// the output forms of list, or a copy of every table into an SQLite database file.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "engine_start.h"
#include "input_request.h"
#include "orval_sql.h"
#include "report.h"
#include "sql_copy.h"
#include "sql_output.h"
#include "sql_tables.h"
#include "table_open.h"

namespace cli {
namespace {

constexpr char kName[] = "sql";

// An SQLite connection, closed when it goes out of scope: before the Engine its tables use.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
};

void PrintFailures(const std::vector<std::string>& failures) {
  for (const std::string& f : failures) std::fprintf(stderr, "orval %s: %s\n", kName, f.c_str());
}

int SqliteFailure(sqlite3* db) {
  std::fprintf(stderr, "orval %s: %s\n", kName, sqlite3_errmsg(db));
  return kExitFailed;
}

// The connection with the module registered on the program's Engine and every table of dir
// attached; false when it could not be made.
bool Connect(const char* file, int flags, orval::Engine* engine, const Options& o, const std::string& dir,
             Connection* c, AttachedTables* tables) {
  if (sqlite3_open_v2(file, &c->db, flags, nullptr) != SQLITE_OK) {
    SqliteFailure(c->db);
    return false;
  }
  if (orvalsql::RegisterOrvalModule(c->db, engine) != SQLITE_OK) {
    SqliteFailure(c->db);
    return false;
  }
  std::string error;
  if (!AttachTables(c->db, dir, o.Value("encoding").value_or(""), tables, &error)) {
    std::fprintf(stderr, "orval %s: %s\n", kName, error.c_str());
    return false;
  }
  PrintFailures(tables->failures);
  return true;
}

int RunStatement(sqlite3* db, const std::string& sql, OutputForm form) {
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, &tail) != SQLITE_OK) return SqliteFailure(db);
  if (!st) return UsageError(kName, "the statement is empty");
  sqlite3_stmt* more = nullptr;
  const int rest = sqlite3_prepare_v2(db, tail, -1, &more, nullptr);
  sqlite3_finalize(more);
  if (rest != SQLITE_OK || more) {
    sqlite3_finalize(st);
    return UsageError(kName, "give one statement");
  }
  SqlOutput out(stdout, form, st);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.Row();
  const bool written = out.Finish();
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return SqliteFailure(db);
  if (!written) {
    std::fprintf(stderr, "orval %s: standard output could not be written\n", kName);
    return kExitFailed;
  }
  return kExitOk;
}

int Query(orval::Engine* engine, const Options& o, const std::string& dir, const std::string& sql) {
  const OutputForm form = o.Has("csv") ? OutputForm::Csv : o.Has("json") ? OutputForm::Json : OutputForm::Table;
  Connection c;
  AttachedTables tables;
  if (!Connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, engine, o, dir, &c, &tables)) return kExitFailed;
  return RunStatement(c.db, sql, form);
}

// The tables to copy with their indexed columns. A table that cannot be opened here has no
// indexes to give; its copy then says why it fails. One whose index cannot be read is copied
// without indexes, with a line in *failures.
std::vector<TableToCopy> TablesToCopy(orval::Engine* engine, const Options& o, const std::string& dir,
                                      const AttachedTables& tables, std::vector<std::string>* failures) {
  std::vector<TableToCopy> out;
  std::unique_ptr<orval::Database> db;
  const bool opened = orval::Database::Open(engine, dir, &db).ok();
  for (size_t i = 0; i < tables.names.size(); ++i) {
    out.push_back({tables.names[i], {}});
    std::unique_ptr<orval::Cursor> cursor;
    if (!opened || !db->OpenTable(tables.files[i], orval::OpenOptions{true, false}, &cursor).ok()) continue;
    if (auto encoding = o.Value("encoding"); encoding && !cursor->SetEncoding(*encoding).ok()) continue;
    if (orval::Status s = orvalsql::IndexedColumns(*cursor, &out.back().indexed); !s.ok())
      failures->push_back(tables.names[i] + " is copied without indexes: " + s.ToString());
  }
  return out;
}

int Copy(orval::Engine* engine, const Options& o, const std::string& dir, const std::string& target) {
  // A new file only: what a database already holds is not ours to change.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST)
      std::fprintf(stderr, "orval %s: %s exists already: give the name of a new file\n", kName, target.c_str());
    else
      std::fprintf(stderr, "orval %s: %s cannot be made: %s\n", kName, target.c_str(), std::strerror(errno));
    return kExitFailed;
  }
  close(fd);
  std::vector<std::string> copied, failures;
  bool connected = false, attachedAll = false;
  {
    Connection c;
    AttachedTables tables;
    connected = Connect(target.c_str(), SQLITE_OPEN_READWRITE, engine, o, dir, &c, &tables);
    attachedAll = tables.failures.empty();
    if (connected) CopyTables(c.db, TablesToCopy(engine, o, dir, tables, &failures), &copied, &failures);
  }
  PrintFailures(failures);
  const bool complete = connected && attachedAll && failures.empty();
  // A file with none of the tables asked for would pass for a copy of an empty directory.
  if (!complete && copied.empty()) std::remove(target.c_str());
  return complete ? kExitOk : kExitFailed;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = TableOptionSpecs();
  specs.push_back({"csv", nullptr, "write CSV (RFC 4180) with a header row"});
  specs.push_back({"json", nullptr, "write one JSON object a line"});
  specs.push_back({"to", "FILE", "copy every table into FILE, a new SQLite database, in place of a statement"});
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] DIR STATEMENT | [OPTIONS] DIR --to FILE",
              "Runs an SQL statement over the tables of a directory: each file DIR/NAME.DBF is the\n"
              "table NAME, a row per record that is not deleted, rowid its record number, text in\n"
              "UTF-8. The rows are printed as a table, as CSV or as JSON; INSERT, UPDATE and DELETE\n"
              "change the tables under their record locks, and their indexes follow. With --to the\n"
              "tables are copied into a new SQLite database file instead, each with its columns and\n"
              "records, and an index TABLE_TAG on each column that a tag of its production index keys.",
              specs);
    return kExitOk;
  }
  const bool copy = o.Has("to");
  if (o.positional().size() != (copy ? 1u : 2u))
    return UsageError(kName, copy ? "give DIR and --to FILE, without a statement" : "give DIR and one STATEMENT");
  if (o.Has("csv") && o.Has("json")) return UsageError(kName, "give --csv or --json, not both");
  if (copy && (o.Has("csv") || o.Has("json"))) return UsageError(kName, "--to writes a database, not --csv or --json");
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  AnswerInputRequests(kName, engine.get(), o.Value("answer"));
  const std::string& dir = o.positional()[0];
  return copy ? Copy(engine.get(), o, dir, *o.Value("to")) : Query(engine.get(), o, dir, o.positional()[1]);
}

const Command kCommand(kName, "run SQL over a directory's tables, or copy them into an SQLite file", Main);

}  // namespace
}  // namespace cli
