// The columns of a virtual table, one per field of the table, and the declaration SQLite is
// given for them:
//   C          TEXT     UTF-8 from the table's code page, trailing blanks dropped
//   M          TEXT     the memo's text, likewise
//   N, F       INTEGER  without decimals; REAL with decimals
//   D          TEXT     YYYY-MM-DD
//   L          INTEGER  1 or 0
//   G, B       BLOB     the stored bytes
//   lock field TEXT     hidden: the change count and the user, as "3 ANNA"
// A blank value is NULL. The hidden column _deleted (INTEGER, 1 or 0) comes last.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orval/cursor.h"
#include "orval/text_decoder.h"

namespace orvalsql {

enum class ColumnKind { Text, Integer, Real, Date, Logical, Blob, LockInfo, Deleted };

struct Column {
  std::string name;  // UTF-8
  ColumnKind kind = ColumnKind::Text;
  uint16_t fieldNumber = 0;  // 0 for _deleted
  bool hidden = false;
};

// The columns of the cursor's fields, names read with decoder, then _deleted.
std::vector<Column> ColumnsOf(const orval::Cursor& cursor, const orval::TextDecoder& decoder);

// "CREATE TABLE x(...)" for sqlite3_declare_vtab.
std::string DeclareTable(const std::vector<Column>& columns);

// A name as an SQL identifier: in double quotes, a double quote inside doubled.
std::string QuoteIdentifier(std::string_view name);

}  // namespace orvalsql
