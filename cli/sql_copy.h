// The copy of attached tables into an SQLite database: for each virtual table of the temp
// schema a table of the same name in the main schema, with the same columns and declared
// types (the hidden ones left out), whose rows are the table's records that are not deleted,
// each keeping its record number as its rowid, and an SQLite index named TABLE_TAG for each
// of its indexed columns. Everything is one transaction; a table whose copy fails is left out
// of it, and the others are kept.
#pragma once
#include <string>
#include <vector>

#include "orval_sql.h"

struct sqlite3;

namespace cli {

struct TableToCopy {
  std::string name;
  std::vector<orvalsql::IndexedColumn> indexed;
};

// The names of the tables that were copied go to *copied; one line for each one that was not
// to *failures.
void CopyTables(sqlite3* db, const std::vector<TableToCopy>& tables, std::vector<std::string>* copied,
                std::vector<std::string>* failures);

}  // namespace cli
