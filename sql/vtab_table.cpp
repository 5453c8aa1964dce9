// The virtual table's life: made from its arguments (CREATE VIRTUAL TABLE, and again each time
// SQLite reads the schema that holds it), its plans, its end.
#include "engine_share.h"
#include "vtab.h"

namespace orvalsql {
namespace {

// The directory and the file name of a path.
void SplitPath(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.rfind('/');
  *dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFields(const std::vector<orval::Field>& a, const std::vector<orval::Field>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].letter != b[i].letter || a[i].width != b[i].width ||
        a[i].decimals != b[i].decimals)
      return false;
  }
  return true;
}

int Refuse(char** error, const std::string& message, int code = SQLITE_ERROR) {
  *error = sqlite3_mprintf("%s", message.c_str());
  return code;
}

}  // namespace

// The writing cursor goes before its database, the database before the Engine it was opened
// through is let go.
OrvalTable::~OrvalTable() {
  writer.reset();
  database.reset();
  if (engine) ReleaseEngine(givenEngine);
}

orval::Status OpenTableCursor(OrvalTable* table, std::unique_ptr<orval::Cursor>* cursor,
                              const orval::TextDecoder** decoder) {
  orval::Status s = table->database->OpenTable(table->fileName, orval::OpenOptions{true, false}, cursor);
  if (s.ok() && !table->args.encoding.empty()) s = (*cursor)->SetEncoding(table->args.encoding);
  if (s.ok()) s = (*cursor)->GetDecoder(decoder);
  if (s.ok() && !table->fields.empty() && !SameFields(table->fields, (*cursor)->fields())) {
    s = orval::Status(orval::Code::Inconsistent,
                      "the table's fields have changed since the virtual table was made; make it again",
                      (*cursor)->properties().path);
  }
  if (s.ok()) s = (*cursor)->RecordCount(&table->records);
  if (!s.ok()) cursor->reset();
  return s;
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** vtab, char** error) {
  // argv: the module's name, the database's, the table's, then the arguments.
  std::vector<std::string_view> args;
  for (int i = 3; i < argc; ++i) args.emplace_back(argv[i]);
  auto table = std::make_unique<OrvalTable>();
  std::string message;
  if (!ParseTableArgs(args, &table->args, &message)) return Refuse(error, message);
  table->givenEngine = static_cast<orval::Engine*>(aux);
  orval::Engine* engine = nullptr;
  if (orval::Status s = AcquireEngine(table->givenEngine, &engine); !s.ok()) return Refuse(error, s.ToString());
  table->engine = engine;

  std::string dir;
  SplitPath(table->args.path, &dir, &table->fileName);
  orval::Status s = orval::Database::Open(engine, dir, &table->database);
  std::unique_ptr<orval::Cursor> cursor;
  const orval::TextDecoder* decoder = nullptr;
  if (s.ok()) s = OpenTableCursor(table.get(), &cursor, &decoder);
  for (const std::string& ndx : table->args.ndxFiles) table->ndxPaths.push_back(table->database->FullPath(ndx));
  if (s.ok()) {
    table->fields = cursor->fields();
    table->columns = ColumnsOf(*cursor, *decoder);
    table->deletedColumn = static_cast<int>(table->columns.size()) - 1;
    // Each index file must open as an index of the table.
    s = FindKeyOrders(*cursor, table->columns, table->ndxPaths, &table->keyOrders);
    table->collation = CollationOf(*cursor, *decoder);
  }
  if (!s.ok()) return Refuse(error, s.ToString(), SqliteCode(s));
  cursor.reset();

  if (int rc = sqlite3_declare_vtab(db, DeclareTable(table->columns).c_str()); rc != SQLITE_OK) {
    return Refuse(error, "the table's fields do not make an SQL table: " + std::string(sqlite3_errmsg(db)), rc);
  }
  // Its rows come from files outside the database: no trigger or view of a schema may reach them.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  *vtab = table.release();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  delete static_cast<OrvalTable*>(vtab);
  return SQLITE_OK;
}

// The virtual table's name is SQLite's own; the table's files keep theirs.
int Rename(sqlite3_vtab*, const char*) { return SQLITE_OK; }

}  // namespace orvalsql
