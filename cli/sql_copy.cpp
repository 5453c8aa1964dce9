/*
 * Copies virtual tables of the temp schema into ordinary tables of the same names in main.
 * CopyTables runs one transaction with a savepoint for each table, so a table that fails is undone
 * alone and the others are kept. CopyTable reads the columns, creates the target, fills it with
 * one INSERT ... SELECT and then builds its indexes.
 */
#include "sql_copy.h"

#include <sqlite3.h>
#include <strings.h>

#include <set>

#include "sql_exec.h"

namespace cli {
namespace {

struct ColumnDecl {
  std::string name, type;
};

// The visible columns of a virtual table in the temp schema.
bool ColumnsOf(sqlite3* db, const std::string& table, std::vector<ColumnDecl>* columns, std::string* error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1, 'temp')", -1, &st, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    columns->push_back({name ? name : "", type ? type : ""});
  }
  // The message is taken before the statement is finalized, since a later call on the connection
  // may replace it.
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// The name by which the copy addresses the rowid: the first of SQLite's three that no column
// takes for itself.
std::string RowidName(const std::vector<ColumnDecl>& columns) {
  // SQLite ignores case in names, hence strcasecmp: a column RowID takes the first alias and the
  // copy uses _rowid_. With all three taken the result is empty and the copied rows get new
  // rowids.
  for (const char* alias : {"rowid", "_rowid_", "oid"}) {
    bool taken = false;
    for (const ColumnDecl& c : columns) taken = taken || strcasecmp(c.name.c_str(), alias) == 0;
    if (!taken) return alias;
  }
  return {};
}

bool CopyTable(sqlite3* db, const TableToCopy& table, std::string* error) {
  const std::string& name = table.name;
  std::vector<ColumnDecl> columns;
  if (!ColumnsOf(db, name, &columns, error)) return false;
  std::string declared, list;
  for (const ColumnDecl& c : columns) {
    if (!list.empty()) {
      declared += ", ";
      list += ", ";
    }
    declared += SqlIdentifier(c.name) + " " + c.type;
    list += SqlIdentifier(c.name);
  }
  const std::string rowid = RowidName(columns);
  // Both schemas hold this name during the copy, and an unqualified one would find the temp table
  // first.
  const std::string target = "main." + SqlIdentifier(name);
  std::string insert = "INSERT INTO " + target + "(";
  std::string select = "SELECT ";
  if (!rowid.empty()) {
    insert += rowid + ", ";
    select += rowid + ", ";
  }
  insert += list + ") " + select + list + " FROM temp." + SqlIdentifier(name);
  if (!ExecSql(db, "CREATE TABLE " + target + "(" + declared + ")", error) || !ExecSql(db, insert, error)) return false;
  // The indexes after the rows: built once from them, not kept up row by row. Tags that key a
  // column alike (one of them with a FOR condition) make one index.
  std::set<std::string> made;
  for (const orvalsql::IndexedColumn& c : table.indexed) {
    // The key is the column, a slash and the flags: NAME gives "NAME/", or "NAME/id" when
    // case-blind and descending. The first tag with a key names the index; later ones are skipped.
    if (!made.insert(c.column + (c.caseBlind ? "/i" : "/") + (c.descending ? "d" : "")).second) continue;
    // SQLite allows no schema before the table name after ON; the index's own schema, main,
    // decides which table is meant.
    const std::string index = "CREATE INDEX main." + SqlIdentifier(name + "_" + c.tag) + " ON " + SqlIdentifier(name) +
                              "(" + SqlIdentifier(c.column) + (c.caseBlind ? " COLLATE NOCASE" : "") +
                              (c.descending ? " DESC" : "") + ")";
    if (!ExecSql(db, index, error)) return false;
  }
  return true;
}

}  // namespace

void CopyTables(sqlite3* db, const std::vector<TableToCopy>& tables, std::vector<std::string>* copied,
                std::vector<std::string>* failures) {
  std::string error;
  if (!ExecSql(db, "BEGIN", &error)) {
    failures->push_back("the copy cannot begin: " + error);
    return;
  }
  for (const TableToCopy& table : tables) {
    const std::string& name = table.name;
    if (!ExecSql(db, "SAVEPOINT copy_table", &error)) {
      failures->push_back(name + " is not copied: " + error);
      continue;
    }
    if (CopyTable(db, table, &error)) {
      ExecSql(db, "RELEASE copy_table", nullptr);
      copied->push_back(name);
      continue;
    }
    ExecSql(db, "ROLLBACK TO copy_table", nullptr);
    // ROLLBACK TO undoes the work but leaves the savepoint open, so it is released as well. Both
    // calls pass no error string, which keeps CopyTable's message for the line below.
    ExecSql(db, "RELEASE copy_table", nullptr);
    failures->push_back(name + " is not copied: " + error);
  }
  if (!ExecSql(db, "COMMIT", &error)) {
    ExecSql(db, "ROLLBACK", nullptr);
    failures->push_back("the copy cannot be committed: " + error);
    // After a failed commit none of the tables is in main, including those already listed as
    // copied.
    copied->clear();
  }
}

}  // namespace cli
