/*
 * Turns a cursor's fields into SQLite columns, and those into the text of a table declaration.
 * ColumnsOf settles each column's kind, and DeclareTable takes the declared type from that kind
 * alone, so a new kind needs a case in DeclaredType or it is declared TEXT.
 */
#include "column_map.h"

namespace orvalsql {
namespace {

ColumnKind KindOf(const orval::Field& f) {
  switch (f.letter) {
    case 'C':
    case 'M': return ColumnKind::Text;
    case 'N':
    case 'F': return f.decimals == 0 ? ColumnKind::Integer : ColumnKind::Real;
    case 'D': return ColumnKind::Date;
    case 'L': return ColumnKind::Logical;
    case '_': return ColumnKind::LockInfo;
    default: return ColumnKind::Blob;
  }
}

const char* DeclaredType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Integer:
    case ColumnKind::Logical:
    case ColumnKind::Deleted: return "INTEGER";
    case ColumnKind::Real: return "REAL";
    case ColumnKind::Blob: return "BLOB";
    // Text, Date and LockInfo come here, as the values of all three are handed over as text.
    default: return "TEXT";
  }
}

}  // namespace

std::vector<Column> ColumnsOf(const orval::Cursor& cursor, const orval::TextDecoder& decoder) {
  std::vector<Column> columns;
  for (const orval::Field& f : cursor.fields()) {
    Column c;
    c.name = decoder.ToUtf8(f.name);
    c.kind = KindOf(f);
    c.fieldNumber = f.number;
    c.hidden = c.kind == ColumnKind::LockInfo;
    columns.push_back(std::move(c));
  }
  // Appended after the loop, so that a column's index is still its field's place in
  // cursor.fields().
  columns.push_back({"_deleted", ColumnKind::Deleted, 0, true});
  return columns;
}

std::string DeclareTable(const std::vector<Column>& columns) {
  std::string sql = "CREATE TABLE x(";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ", ";
    sql += QuoteIdentifier(columns[i].name);
    sql += ' ';
    sql += DeclaredType(columns[i].kind);
    if (columns[i].hidden) sql += " HIDDEN";
  }
  sql += ')';
  return sql;
}

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // A name A"B comes out as "A""B".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace orvalsql
