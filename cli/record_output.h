// Records written in one of the output forms of list and export: an aligned table (columns as
// wide as the fields, long values cut), CSV (RFC 4180, a header row of field names, CRLF line
// ends) or JSON (one object a line). With deleted records shown, the table gets a "*" column
// and CSV and JSON a leading "_deleted" value. CSV and JSON name every field uniquely, also
// fields whose names are empty or repeated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"
#include "orval/cursor.h"
#include "orval/text_decoder.h"
#include "output.h"
#include "record_walk.h"

namespace cli {

enum class OutputForm { Table, Csv, Json };

// The names of the walk's fields as header keys: each name in UTF-8, FIELD_n for an empty one
// (n its field number), and NAME_2, NAME_3 ... for a name met before.
std::vector<std::string> ColumnNames(const std::vector<const orval::Field*>& fields, const orval::TextDecoder& decoder);
// --csv and --json as the commands that write records to standard output take them.
std::vector<OptionSpec> OutputFormSpecs();
// The form the options ask for; false with *error set when they ask for both.
bool ParseOutputForm(const Options& options, OutputForm* form, std::string* error);

class RecordOutput {
 public:
  // command names the lines on standard error.
  RecordOutput(Output& out, OutputForm form, const RecordWalk& walk, const orval::TextDecoder& decoder,
               const char* command);
  // The table's or CSV's header.
  void Begin();
  // The cursor's current record. A memo, OLE or binary value that cannot be read (its memo
  // file is damaged) is written as null, empty in CSV and the table, and reported on standard
  // error with the record, the field and the code; any other failure to read a value is
  // returned, and the record is not written.
  orval::Status Write(orval::Cursor& cursor);
  // The values reported as damaged.
  uint64_t damagedValues() const { return damaged_; }

 private:
  std::string Cell(orval::Cursor& cursor, const orval::Field& field, orval::Status* status);
  std::string RawCell(orval::Cursor& cursor, const orval::Field& field) const;
  std::string Damaged(orval::Cursor& cursor, const orval::Field& field, const orval::Status& failure);

  Output& out_;
  OutputForm form_;
  const RecordWalk& walk_;
  const orval::TextDecoder& decoder_;
  const char* command_;
  std::vector<std::string> names_;  // header keys
  std::vector<size_t> widths_;      // table columns
  std::vector<bool> rightAligned_;
  uint64_t damaged_ = 0;
};

// Ends a command's records: the walk's failure s is reported after what was written, or else a
// failed write; a damaged value also makes the status 1. The exit status.
int FinishRecords(const char* command, Output& out, const RecordOutput& records, const orval::Status& s);

}  // namespace cli
