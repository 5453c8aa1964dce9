/*
 * Splits a text into rows in a single forward pass, one row for each call of Next. The position
 * and the line counter live in the object, so each call resumes where the last one stopped. The
 * view is not copied; only the fields handed out are.
 */
#include "csv_reader.h"

namespace cli {
namespace {
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark) at_ = kByteOrderMark.size();
}

bool CsvReader::Next(std::vector<std::string>* fields, std::string* error) {
  fields->clear();
  error->clear();
  // Empty lines between rows are skipped.
  while (at_ < text_.size() && (text_[at_] == '\n' || text_[at_] == '\r')) {
    if (text_[at_] == '\n') ++line_;
    ++at_;
  }
  if (at_ >= text_.size()) return false;
  rowLine_ = line_;
  std::string field;
  for (;;) {
    if (at_ < text_.size() && text_[at_] == '"') {
      ++at_;
      for (;;) {
        if (at_ >= text_.size()) {
          *error = "a quote opened on line " + std::to_string(rowLine_) + " is never closed";
          return false;
        }
        const char ch = text_[at_++];
        if (ch == '"') {
          if (at_ < text_.size() && text_[at_] == '"') {
            field += '"';
            ++at_;
            continue;
          }
          break;
        }
        if (ch == '\n') ++line_;
        field += ch;
      }
      // A carriage return counts as a row end only before a line feed or at the end of the text;
      // elsewhere it is ordinary data.
      const bool ends = at_ >= text_.size() || text_[at_] == ',' || text_[at_] == '\n' ||
                        (text_[at_] == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] == '\n'));
      if (!ends) {
        *error = "line " + std::to_string(line_) + ": text after a closing quote";
        return false;
      }
    } else {
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' &&
             !(text_[at_] == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] == '\n')))
        field += text_[at_++];
    }
    fields->push_back(std::move(field));
    field.clear();
    // Tested after the push, so a text ending in a comma still yields its last, empty field: "a,"
    // gives two.
    if (at_ >= text_.size()) return true;
    const char separator = text_[at_++];
    if (separator == ',') continue;
    // May step one past the end when the text stops at the CR; every later test uses >= or <, so
    // that reads as finished.
    if (separator == '\r') ++at_;  // the LF of a CRLF
    ++line_;
    return true;
  }
}

}  // namespace cli
