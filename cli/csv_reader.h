// Rows of CSV text (RFC 4180): fields separated by commas, rows by LF or CRLF; a field in
// double quotes may hold commas, line breaks and doubled quotes. A UTF-8 byte-order mark at the
// start is skipped and an empty line is no row. The reader keeps a view of the text, which
// must outlive it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class CsvReader {
 public:
  explicit CsvReader(std::string_view text);
  // The next row into *fields; false at the end of the text, and false with *error set for a
  // quote that is never closed or text between a closing quote and the next separator.
  bool Next(std::vector<std::string>* fields, std::string* error);
  // The line the row last read began on, from 1.
  size_t line() const { return rowLine_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  size_t line_ = 1;
  size_t rowLine_ = 0;
};

}  // namespace cli
