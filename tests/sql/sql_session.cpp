/*
 * Runs SQL on a private in-memory connection and turns each result value into text that tests can
 * compare. The constructor opens the connection and registers the module before a statement can
 * name it; Exec runs SQL for its code alone, while Query steps one statement and Column reduces
 * its rows to their first cells.
 */
#include "sql_session.h"

#include <gtest/gtest.h>

#include "orval_sql.h"

namespace {

std::string Cell(sqlite3_stmt* st, int i) {
  static constexpr char kDigits[] = "0123456789abcdef";
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return "i:" + std::to_string(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: {
      char buf[64];
      // 17 significant digits tell any two doubles apart: 17.5 gives r:17.5, but 0.1 gives
      // r:0.10000000000000001.
      std::snprintf(buf, sizeof buf, "r:%.17g", sqlite3_column_double(st, i));
      return buf;
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
      std::string s = "b:";
      for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
        s += kDigits[p[k] >> 4];
        s += kDigits[p[k] & 15];
      }
      return s;
    }
    default:
      // The explicit length keeps text after an embedded NUL.
      return "t:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                static_cast<size_t>(sqlite3_column_bytes(st, i)));
  }
}

}  // namespace

SqlSession::SqlSession(orval::Engine* engine) {
  EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
  EXPECT_EQ(orvalsql::RegisterOrvalModule(db_, engine), SQLITE_OK);
}

SqlSession::~SqlSession() { sqlite3_close(db_); }

int SqlSession::Exec(const std::string& sql, std::string* error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  // Copied before the free below; SQLite leaves the pointer null on success, which becomes an
  // empty string.
  if (error) *error = message ? message : "";
  sqlite3_free(message);
  return rc;
}

Rows SqlSession::Query(const std::string& sql, int* rc, std::string* error) {
  Rows rows;
  sqlite3_stmt* st = nullptr;
  // Compiles only the first statement of the text; anything after it is ignored.
  int code = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
  if (code == SQLITE_OK) {
    while ((code = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) row.push_back(Cell(st, i));
      rows.push_back(std::move(row));
    }
    if (code == SQLITE_DONE) code = SQLITE_OK;
  }
  // Read before the finalize, since later calls on the connection may replace the message.
  const std::string message = code == SQLITE_OK ? "" : sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (rc)
    *rc = code;
  else
    EXPECT_EQ(code, SQLITE_OK) << sql << ": " << message;
  if (error) *error = message;
  // After a failure midway, this still holds the rows read before it.
  return rows;
}

std::vector<std::string> SqlSession::Column(const std::string& sql) {
  std::vector<std::string> cells;
  for (const std::vector<std::string>& row : Query(sql)) cells.push_back(row.empty() ? "" : row[0]);
  return cells;
}
