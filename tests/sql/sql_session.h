// An SQLite connection of this process (an in-memory database) with the module registered on a
// started Engine, and query results as cells that name their SQLite type: "NULL", "i:12",
// "r:3.5", "t:text", "b:00ff" (hexadecimal).
#pragma once
#include <sqlite3.h>

#include <string>
#include <vector>

#include "orval/engine.h"

using Rows = std::vector<std::vector<std::string>>;

class SqlSession {
 public:
  explicit SqlSession(orval::Engine* engine);
  ~SqlSession();
  SqlSession(const SqlSession&) = delete;
  SqlSession& operator=(const SqlSession&) = delete;

  sqlite3* db() const { return db_; }
  // SQLITE_OK, or the failure's code with *error (when given) its message.
  int Exec(const std::string& sql, std::string* error = nullptr);
  // The rows of one statement; on failure *rc (when given, else the test fails) and *error.
  Rows Query(const std::string& sql, int* rc = nullptr, std::string* error = nullptr);
  // The cells of a one-column result, one a row.
  std::vector<std::string> Column(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};
