// The rows of an SQL statement in the output forms of orval sql: an aligned table (the columns
// sized to the first rows, longer values cut), CSV (RFC 4180, a header row of column names, CRLF
// line ends) or JSON (one object a line). NULL is empty, or null in JSON; a REAL has the
// fewest digits that read back as the same number; a BLOB is hexadecimal.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "record_output.h"

struct sqlite3_stmt;

namespace cli {

class SqlOutput {
 public:
  SqlOutput(FILE* out, OutputForm form, sqlite3_stmt* statement);
  // The statement's current row.
  void Row();
  // Writes what is still held; false when writing failed (a full disk, a closed pipe).
  bool Finish();

 private:
  struct Cell {
    std::string text;
    bool number = false;
  };
  Cell CellOf(int column) const;
  void Put(const std::string& text);
  // The table's header and the rows held so far, sized to them.
  void Settle();
  void PutTableRow(const std::vector<Cell>& row);

  FILE* out_;
  OutputForm form_;
  sqlite3_stmt* statement_;
  std::vector<std::string> names_;
  std::vector<std::vector<Cell>> held_;  // table rows until the widths are settled
  std::vector<size_t> widths_;
  std::vector<bool> rightAligned_;
  bool settled_ = false;
  std::string buffer_;
};

}  // namespace cli
