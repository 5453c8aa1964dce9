/*
 * Lays out a table in two passes: the first finds the column widths, the second pads the cells to
 * them.
 */
#include "text_table.h"

#include <algorithm>
#include <cstdio>

namespace cli {

std::string TextTable::Text(const std::string& indent) const {
  std::vector<size_t> widths(header_.size());
  auto measure = [&](const std::vector<std::string>& row) {
    // The header fixes the number of columns; cells beyond it are neither measured nor printed.
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  };
  measure(header_);
  for (const auto& r : rows_) measure(r);
  std::string text;
  auto add = [&](const std::vector<std::string>& row) {
    std::string line = indent;
    for (size_t i = 0; i < widths.size(); ++i) {
      std::string cell = i < row.size() ? row[i] : "";
      line += cell;
      // A cell of 3 in a column of 5 gets 5 - 3 + 2 = 4 blanks.
      if (i + 1 < widths.size()) line.append(widths[i] - cell.size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  };
  add(header_);
  for (const auto& r : rows_) add(r);
  return text;
}

std::string HexByte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

}  // namespace cli
