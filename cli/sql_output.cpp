/*
 * Turns the current row of a prepared statement into text cells and writes them through one
 * buffer. CSV and JSON rows go to the buffer as they come. Table rows are first held, because
 * column widths and alignment are taken from them, until 1000 have arrived or Finish is called;
 * later rows use the settled layout directly. The caller steps the statement, calls Row for each
 * row and Finish at the end, without which held rows and the rest of the buffer stay unwritten.
 */
#include "sql_output.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text_cells.h"
#include "value_text.h"

namespace cli {
namespace {

constexpr size_t kSizingRows = 1000;  // the table's columns are as wide as these rows need
constexpr size_t kMaxColumnWidth = 60;
constexpr size_t kFlushSize = 1 << 16;

// Without a precision std::to_chars gives the shortest text that reads back the same: 0.1 stays
// "0.1", and 1e300 becomes "1e+300" instead of 301 digits.
std::string RealText(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(d);
}

// High half first: the byte 0x3F gives "3f". With size 0 the pointer is not read, which matters
// because SQLite returns null for an empty blob.
std::string Hex(const unsigned char* bytes, int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(static_cast<size_t>(size) * 2);
  for (int i = 0; i < size; ++i) {
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

}  // namespace

SqlOutput::SqlOutput(FILE* out, OutputForm form, sqlite3_stmt* statement)
    : out_(out), form_(form), statement_(statement) {
  const int n = sqlite3_column_count(statement);
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names_.push_back(name ? name : "");
  }
  // The CSV header is written here and not with the first row, so a query without rows still has
  // one.
  if (form_ == OutputForm::Csv) {
    std::string line;
    for (size_t i = 0; i < names_.size(); ++i) {
      if (i) line += ',';
      line += CsvQuote(names_[i]);
    }
    Put(line + "\r\n");
  }
}

// For JSON the text is a finished JSON value that Row joins in as it is; for CSV and the table it
// is raw, and Row quotes or pads it. The number flag serves only the table's alignment. The type
// is asked before the value is read, since reading may convert the column.
SqlOutput::Cell SqlOutput::CellOf(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_NULL: return {form_ == OutputForm::Json ? "null" : "", false};
    case SQLITE_INTEGER: return {std::to_string(sqlite3_column_int64(statement_, column)), true};
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(statement_, column);
      // JSON has no notation for infinity, which SQL can produce, for example with 9e999.
      if (form_ == OutputForm::Json && !std::isfinite(d)) return {"null", true};
      return {RealText(d), true};
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
      std::string hex = Hex(bytes, sqlite3_column_bytes(statement_, column));
      return {form_ == OutputForm::Json ? JsonQuote(hex) : hex, false};
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
      // The length is asked after the text, so that it counts the UTF-8 bytes just returned;
      // passing it on keeps a text with a zero byte inside whole.
      std::string s(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
      return {form_ == OutputForm::Json ? JsonQuote(s) : s, false};
    }
  }
}

void SqlOutput::Put(const std::string& text) {
  buffer_ += text;
  // A failed write goes unnoticed here, but the stream's error flag stays set and Finish reads it.
  if (buffer_.size() >= kFlushSize) {
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
  }
}

void SqlOutput::Row() {
  std::vector<Cell> row;
  for (size_t i = 0; i < names_.size(); ++i) row.push_back(CellOf(static_cast<int>(i)));
  std::string line;
  switch (form_) {
    case OutputForm::Csv:
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += ',';
        line += CsvQuote(row[i].text);
      }
      Put(line + "\r\n");
      return;
    case OutputForm::Json:
      line = "{";
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += ',';
        line += JsonQuote(names_[i]) + ':' + row[i].text;
      }
      Put(line + "}\n");
      return;
    case OutputForm::Table:
      if (settled_) {
        PutTableRow(row);
        return;
      }
      held_.push_back(std::move(row));
      // The held rows cannot pass this count: Settle sets settled_, and from then on rows skip
      // held_.
      if (held_.size() == kSizingRows) Settle();
      return;
  }
}

// Runs once, at the 1000th row or from Finish. Each width is the largest of the column name and
// the held values, with each of them capped at 60: a value measuring 75 makes the column 60 wide
// and is cut when printed.
void SqlOutput::Settle() {
  settled_ = true;
  widths_.assign(names_.size(), 0);
  rightAligned_.assign(names_.size(), false);
  // An empty text leaves its column undecided just as NULL does, so a column with nothing else in
  // the held rows stays left-aligned.
  std::vector<bool> decided(names_.size(), false);
  for (size_t i = 0; i < names_.size(); ++i) widths_[i] = std::min(Columns(names_[i]), kMaxColumnWidth);
  for (const std::vector<Cell>& row : held_) {
    for (size_t i = 0; i < row.size(); ++i) {
      widths_[i] = std::max(widths_[i], std::min(Columns(row[i].text), kMaxColumnWidth));
      // A column of numbers is right-aligned; its first value that is not NULL says so.
      if (!decided[i] && !row[i].text.empty()) {
        rightAligned_[i] = row[i].number;
        decided[i] = true;
      }
    }
  }
  std::string head, rule;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (i) {
      head += "  ";
      rule += "  ";
    }
    AppendPadded(&head, Fit(names_[i], widths_[i]), widths_[i], rightAligned_[i]);
    rule.append(widths_[i], '-');
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  Put(head + "\n" + rule + "\n");
  for (const std::vector<Cell>& row : held_) PutTableRow(row);
  held_.clear();
}

// The widths no longer change here, so a later value longer than those in the sizing rows is cut
// to its column.
void SqlOutput::PutTableRow(const std::vector<Cell>& row) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) line += "  ";
    AppendPadded(&line, Fit(row[i].text, widths_[i]), widths_[i], rightAligned_[i]);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  Put(line + "\n");
}

bool SqlOutput::Finish() {
  // Fewer than 1000 rows are still held at this point. With no rows at all the header is still
  // printed; a statement that returns no columns prints no table.
  if (form_ == OutputForm::Table && !settled_ && !names_.empty()) Settle();
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  buffer_.clear();
  // The flush makes a full disk show now and not at exit, and ferror recalls a write that failed
  // earlier.
  return std::fflush(out_) == 0 && !std::ferror(out_);
}

}  // namespace cli
