// What the orval sql files share for building and running SQL: names and texts quoted for a
// statement, whatever characters they hold, and a statement run with SQLite's message kept.
#pragma once
#include <string>

struct sqlite3;

namespace cli {

// "name" with a double quote inside doubled.
std::string SqlIdentifier(const std::string& name);
// 'text' with a single quote inside doubled.
std::string SqlString(const std::string& text);
// Runs the statements; false with *error (when given) set to SQLite's message on failure.
bool ExecSql(sqlite3* db, const std::string& sql, std::string* error);

}  // namespace cli
