// A readable table for standard output: a header row and rows of cells, each column as wide
// as its widest cell.
#pragma once
#include <string>
#include <vector>

namespace cli {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header) : header_(std::move(header)) {}
  void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  // The lines of the table, each starting with indent; columns are two blanks apart, trailing
  // blanks dropped.
  std::string Text(const std::string& indent = "") const;

 private:
  std::vector<std::string> header_;
  std::vector<std::vector<std::string>> rows_;
};

// A byte as the tables show it: 0x1B.
std::string HexByte(unsigned v);

}  // namespace cli
