// Records written in one of the output forms of list and export: an aligned table (columns as
// wide as the fields, long values cut), CSV (RFC 4180, a header row of field names, CRLF line
// ends) or JSON (one object a line). With deleted records shown, the table gets a "*" column
// and CSV and JSON a leading "_deleted" value.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "orval/cursor.h"
#include "orval/text_decoder.h"
#include "record_walk.h"

namespace cli {

enum class OutputForm { Table, Csv, Json };

// --csv and --json as the commands that write records to standard output take them.
std::vector<OptionSpec> OutputFormSpecs();
// The form the options ask for; false with *error set when they ask for both.
bool ParseOutputForm(const Options& options, OutputForm* form, std::string* error);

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

// Ends a command's records on standard output: the failure s of the walk is reported, or else a
// write that failed is said. The exit status.
int FinishRecords(const char* command, RecordOutput& out, const orval::Status& s);

}  // namespace cli
