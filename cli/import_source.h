// The rows an import reads: a CSV file (csv_reader.h) whose header row names the columns, or
// JSON lines (one object a line of names and strings, numbers, true, false or null; the names
// in the order they first appear). Text is UTF-8; a UTF-8 byte order mark is skipped.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

struct ImportCell {
  enum class Kind { Text, Number, Boolean, Null };
  Kind kind = Kind::Text;  // CSV cells are text; an empty one counts as no value
  std::string text;        // a number as written; a boolean "T" or "F"
  bool empty() const { return kind == Kind::Null || (kind == Kind::Text && text.empty()); }
};

struct ImportRows {
  // JSON values carry their kind: a number only from a number, a logical only from true or
  // false. CSV values are all text, read for what they look like.
  bool typed = false;
  std::vector<std::string> names;
  std::vector<std::vector<ImportCell>> rows;  // each as long as names
};

// False with *error set (naming the line) for input of another form: an unclosed quote, a row
// with another number of fields than the header, a line that is no flat JSON object.
bool ReadCsv(FILE* in, ImportRows* rows, std::string* error);
bool ReadJsonLines(FILE* in, ImportRows* rows, std::string* error);

}  // namespace cli
