// The SQL module: SQLite's virtual-table module "orval", which serves xBase tables to SQL.
//
//   CREATE VIRTUAL TABLE t USING orval('path/TABLE.DBF' [, option=value ...])
//
// makes t a view of the table: a column per field (column_map.h gives the SQLite types), a row
// per record that is not deleted, rowid the record number, and a hidden column _deleted (1 for
// a record marked deleted). A query that constrains _deleted sees the deleted records too, so
// that "WHERE _deleted = 1" finds them. The options are those of table_args.h. Constraints on a
// column that a tag of the production index or an ndx= file keys are answered by seeks and
// ranges in that order (key_orders.h, best_index.cpp). INSERT, UPDATE and DELETE change the
// table through the driver's record changes, with its locks and index upkeep; a rollback takes
// back what the driver can (vtab_update.cpp), and readonly=1 refuses them. Everything goes
// through the public API of the engine; the table is opened anew for each query, so a table
// another program holds exclusively answers with that program's lock, by name.
//
// The loadable extension liborvalsql.so registers the module from its entry point,
// sqlite3_orvalsql_init, with an Engine of its own. A program that runs an Engine itself (one
// can run per process) registers the module with RegisterOrvalModule and hands it that Engine.
#pragma once
#include <string>
#include <vector>

#include "orval/cursor.h"

struct sqlite3;

namespace orval {
class Engine;
}

namespace orvalsql {

// Registers the module "orval" on db. engine: the started Engine the tables use, which must
// outlive db; null: the module starts one Engine for the process, with the default
// configuration, when the first table is made, and shuts it down when the last one is gone.
// Returns an SQLite result code.
int RegisterOrvalModule(sqlite3* db, orval::Engine* engine);

// A column of the virtual table that a tag of the table's production index keys: the tag's key
// is the column's field, or UPPER of it (case-blind).
struct IndexedColumn {
  std::string tag;
  std::string column;  // as the virtual table names it
  bool caseBlind = false;
  bool descending = false;
};

// The indexed columns of the cursor's table, in the order of its tags; none without a
// production index. Column names are read in the cursor's encoding, as the virtual table's are.
orval::Status IndexedColumns(orval::Cursor& cursor, std::vector<IndexedColumn>* columns);

}  // namespace orvalsql
