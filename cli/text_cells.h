// Cells of the aligned tables the commands print: display widths of UTF-8 text (a column per
// code point), cutting to a width with an ellipsis, and padding.
#pragma once
#include <cstddef>
#include <string>

namespace cli {

// Display width of UTF-8 text: one column per code point.
size_t Columns(const std::string& s);
// At most width columns, control characters as blanks; a cut is marked with an ellipsis.
std::string Fit(std::string s, size_t width);
// Appends s padded to width columns, on the left when right is set.
void AppendPadded(std::string* line, const std::string& s, size_t width, bool right);

}  // namespace cli
