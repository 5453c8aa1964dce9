/*
 * Packs a TagSpec into the fixed-size index descriptor the driver reads, with NUL-terminated texts
 * and little-endian 16-bit flags at set offsets, after checking that each text fits.
 */
#include "index_desc.h"

#include <cstring>

#include "abi/byte_order.h"

namespace orval::detail {
bool TextFits(const std::string& text, size_t field) {
  // Strictly less, to keep a byte for the terminator: a field of 10 takes at most 9 characters. An
  // embedded NUL would cut the text short for a reader.
  return text.size() < field && text.find('\0') == std::string::npos;
}

Status TextTooLong(const std::string& what, const std::string& text) {
  return Status(Code::InvalidParameter, what + " is too long: " + text);
}

Status IndexDescOf(const TagSpec& t, uint8_t (&d)[kIndexDescSize]) {
  if (!TextFits(t.name, kIndexDescTagNameSize)) return TextTooLong("the tag name", t.name);
  if (!TextFits(t.expression, kIndexDescExpressionSize)) return TextTooLong("the key expression", t.expression);
  if (!TextFits(t.forCondition, kIndexDescExpressionSize)) return TextTooLong("the FOR condition", t.forCondition);
  if (!TextFits(t.indexFile, kIndexDescPathSize)) return TextTooLong("the index file name", t.indexFile);
  // Cleared after the checks, so a refused spec leaves d untouched; the zeros also terminate the
  // texts copied below.
  std::memset(d, 0, sizeof d);
  std::memcpy(d + kIndexDescPath, t.indexFile.data(), t.indexFile.size());
  std::memcpy(d + kIndexDescTagName, t.name.data(), t.name.size());
  std::memcpy(d + kIndexDescFormatName, kIndexFormatBtree, sizeof kIndexFormatBtree - 1);
  StoreLe16(d + kIndexDescUnique, t.unique ? 1 : 0);
  StoreLe16(d + kIndexDescDescending, t.descending ? 1 : 0);
  // Set for a named tag that gives no index file of its own.
  StoreLe16(d + kIndexDescMaintained, t.indexFile.empty() && !t.name.empty() ? 1 : 0);
  StoreLe16(d + kIndexDescSubset, t.forCondition.empty() ? 0 : 1);
  StoreLe16(d + kIndexDescExpressionKey, 1);
  std::memcpy(d + kIndexDescKeyExpression, t.expression.data(), t.expression.size());
  std::memcpy(d + kIndexDescForExpression, t.forCondition.data(), t.forCondition.size());
  return Status();
}

}  // namespace orval::detail
