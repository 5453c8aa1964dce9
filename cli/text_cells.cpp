/*
 * Measures, cuts and pads UTF-8 cells by code points, not bytes.
 */
#include "text_cells.h"

namespace cli {
namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";

}  // namespace

size_t Columns(const std::string& s) {
  size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are not counted.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Fit(std::string s, size_t width) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  if (Columns(s) <= width) return s;
  // One column is kept for the ellipsis: at width 4, "abcdef" becomes "abc" and the mark.
  size_t keep = width ? width - 1 : 0, cols = 0, at = 0;
  while (at < s.size()) {
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && cols++ == keep) break;
    ++at;
  }
  s.resize(at);
  s += kEllipsis;
  return s;
}

void AppendPadded(std::string* line, const std::string& s, size_t width, bool right) {
  size_t cols = Columns(s);
  size_t pad = cols < width ? width - cols : 0;
  if (right) line->append(pad, ' ');
  line->append(s);
  if (!right) line->append(pad, ' ');
}

}  // namespace cli
