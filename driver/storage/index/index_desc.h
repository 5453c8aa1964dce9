// The engine's 728-byte index description (IndexDesc), as a tag fills it at open and the
// orders copy it out. Little-endian; texts NUL-terminated within their fields.
#pragma once
#include <cstddef>
#include <cstdint>

namespace indexdesc {

constexpr size_t kSize = 728;
constexpr size_t kPath = 0;
constexpr size_t kPathSize = 128;
constexpr size_t kIndexId = 128;
constexpr size_t kTagName = 130;
constexpr size_t kTagNameSize = 32;
constexpr size_t kFormatName = 162;
constexpr size_t kFormatNameSize = 32;
constexpr size_t kPrimary = 194;
constexpr size_t kUnique = 196;
constexpr size_t kDescending = 198;
constexpr size_t kMaintained = 200;
constexpr size_t kSubset = 202;
constexpr size_t kExpressionKey = 204;
constexpr size_t kCost = 206;
constexpr size_t kKeyFieldCount = 208;
constexpr size_t kKeyLength = 210;
constexpr size_t kOutOfDate = 212;
constexpr size_t kKeyType = 214;
constexpr size_t kKeyFields = 216;  // 16 x 16-bit
constexpr size_t kKeyExpression = 248;
constexpr size_t kExpressionSize = 221;
constexpr size_t kForExpression = 469;
constexpr size_t kCaseInsensitive = 690;
constexpr size_t kBlockSize = 692;
constexpr size_t kRestriction = 694;
constexpr size_t kSpare = 696;

constexpr char kFormatBtree[] = "BTREE";

}  // namespace indexdesc
