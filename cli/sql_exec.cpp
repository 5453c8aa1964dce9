/*
 * Quotes names and texts with SQLite's own printf and runs statements through sqlite3_exec,
 * copying each string SQLite allocates before freeing it.
 */
#include "sql_exec.h"

#include <sqlite3.h>

namespace cli {
namespace {

std::string Quoted(const char* format, const std::string& s) {
  char* q = sqlite3_mprintf(format, s.c_str());
  std::string out = q ? q : "";
  sqlite3_free(q);
  return out;
}

}  // namespace

std::string SqlIdentifier(const std::string& name) { return Quoted("\"%w\"", name); }

std::string SqlString(const std::string& text) { return Quoted("%Q", text); }

bool ExecSql(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  // SQLite can fail without giving a message, as when memory runs out; the result code's general
  // text then stands in.
  if (error) *error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return false;
}

}  // namespace cli
