// What the module's files share: the virtual table and cursor records SQLite holds (each made
// from SQLite's own record, by which SQLite holds it, and zeroed when made), the plan
// xBestIndex hands xFilter, and the module's methods.
//
// A table keeps what it was made from, not an open cursor: each SQLite cursor opens the table
// anew, checks that its fields are still those the columns were declared from, and closes it
// when SQLite closes the cursor, so that a table is held open only while a query reads it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "column_map.h"
#include "key_orders.h"
#include "orval/database.h"
#include "sqlite_api.h"
#include "table_args.h"

namespace orvalsql {

// A change a rollback can take back: what was done to which record, and for an UPDATE the
// values the fields it set had before.
struct Undo {
  enum class Kind { Append, Update, Delete, Recall } kind;
  uint32_t record = 0;
  std::vector<std::pair<uint16_t, orval::Value>> values;
};

struct OrvalTable : sqlite3_vtab {
  ~OrvalTable();
  orval::Engine* givenEngine = nullptr;       // the program's, or null for the shared one
  orval::Engine* engine = nullptr;            // the one in use, held from connect to disconnect
  std::unique_ptr<orval::Database> database;  // the table's directory
  std::string fileName;                       // the table within it
  TableArgs args;
  std::vector<orval::Field> fields;  // as the columns were declared from them
  std::vector<Column> columns;
  int deletedColumn = 0;              // the index of _deleted in columns
  uint32_t records = 0;               // the record count when last opened, for cost estimates
  std::vector<std::string> ndxPaths;  // the ndx= files, full paths
  std::vector<KeyOrder> keyOrders;    // the orders that answer constraints
  KeyCollation collation;
  std::unique_ptr<orval::Cursor> writer;  // opened for writing by the transaction's first change
  std::vector<Undo> undo;                 // the transaction's changes, oldest first
  std::vector<size_t> savepoints;         // by savepoint number: the changes made before it
};

struct OrvalCursor : sqlite3_vtab_cursor {
  std::unique_ptr<orval::Cursor> cursor;
  const orval::TextDecoder* decoder = nullptr;  // the cursor's
  bool eof = true;
  bool descending = false;  // walking from higher record numbers to lower ones
  bool single = false;      // a lookup of one record number
  uint32_t stop = 0;        // the last record number the walk may deliver (the first, descending); 0: none
  int keyOrder = -1;        // the table's key order the cursor reads in; -1: record order
};

// The plan: bits of idxNum. The constraints a plan uses come to xFilter in the order of their
// bits here.
constexpr int kPlanRowidEq = 1;       // rowid = ?: a go-to-record
constexpr int kPlanRowidLow = 2;      // rowid > ? or >= ?
constexpr int kPlanRowidHigh = 4;     // rowid < ? or <= ?
constexpr int kPlanDescending = 8;    // ORDER BY rowid DESC
constexpr int kPlanWithDeleted = 16;  // the query constrains _deleted: deleted records are rows too
// A walk in the key order numbered idxNum >> kPlanOrderShift, within the range of its
// constraints: at most one of equality, LIKE or GLOB prefix, or a low and a high bound.
constexpr int kPlanKeyOrder = 32;
constexpr int kPlanKeyEqual = 64;
constexpr int kPlanKeyLow = 128;
constexpr int kPlanKeyHigh = 256;
constexpr int kPlanKeyLike = 512;
constexpr int kPlanKeyGlob = 1024;
constexpr int kPlanOrderShift = 12;

// Opens the table for a cursor, reading text in the encoding its options name.
orval::Status OpenTableCursor(OrvalTable* table, std::unique_ptr<orval::Cursor>* cursor,
                              const orval::TextDecoder** decoder);

// The SQLite code that stands for a failure (failures.cpp).
int SqliteCode(const orval::Status& status);
// Sets the table's error message from a failure and returns the SQLite code that stands for it.
int ReportFailure(sqlite3_vtab* vtab, const orval::Status& status);
int ReportFailure(sqlite3_vtab* vtab, const std::string& message, int code);

// The methods (vtab_table.cpp, vtab_cursor.cpp). Connect serves xCreate as well: the table's
// files exist before and after, so making and dropping the virtual table touches none of them.
int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** vtab, char** error);
int Disconnect(sqlite3_vtab* vtab);
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info);
int Rename(sqlite3_vtab* vtab, const char* name);
int Open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** cursor);
int Close(sqlite3_vtab_cursor* cursor);
int Filter(sqlite3_vtab_cursor* cursor, int plan, const char* planText, int argc, sqlite3_value** argv);
int Next(sqlite3_vtab_cursor* cursor);
int Eof(sqlite3_vtab_cursor* cursor);
int ColumnValue(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column);
int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid);
// vtab_update.cpp: xUpdate, the transaction's end and its savepoints.
int Update(sqlite3_vtab* vtab, int argc, sqlite3_value** argv, sqlite3_int64* rowid);
int Begin(sqlite3_vtab* vtab);
int Sync(sqlite3_vtab* vtab);
int Commit(sqlite3_vtab* vtab);
int Rollback(sqlite3_vtab* vtab);
int Savepoint(sqlite3_vtab* vtab, int n);
int Release(sqlite3_vtab* vtab, int n);
int RollbackTo(sqlite3_vtab* vtab, int n);

}  // namespace orvalsql
