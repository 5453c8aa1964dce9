// Records written in one of the output forms of list and export: an aligned table (columns as
// wide as the fields, long values cut), CSV (RFC 4180, a header row of field names, CRLF line
// ends) or JSON (one object a line). With deleted records shown, the table gets a "*" column
// and CSV and JSON a leading "_deleted" value.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "orval/cursor.h"
#include "orval/text_decoder.h"
#include "record_walk.h"

namespace cli {

enum class OutputForm { Table, Csv, Json };

class RecordOutput {
 public:
  RecordOutput(FILE* out, OutputForm form, const RecordWalk& walk, const orval::TextDecoder& decoder);
  // The table's or CSV's header.
  void Begin();
  // The cursor's current record; a failure to read a value is returned.
  orval::Status Write(orval::Cursor& cursor);
  // False when writing failed (a full disk, a closed pipe).
  bool Finish();

 private:
  std::string Cell(orval::Cursor& cursor, const orval::Field& field, orval::Status* status);
  void Put(const std::string& line);

  FILE* out_;
  OutputForm form_;
  const RecordWalk& walk_;
  const orval::TextDecoder& decoder_;
  std::vector<size_t> widths_;  // table columns
  std::vector<bool> rightAligned_;
  std::string buffer_;
};

}  // namespace cli
