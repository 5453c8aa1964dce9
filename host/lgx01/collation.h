// The comparisons of the language drivers, over their weight tables.
#pragma once
#include <cstdint>

#include "drivers.h"

namespace lgx {

// Key collation: lexicographic over the per-byte weights.
int CompareWeights(const Driver& d, const uint8_t* a, const uint8_t* b, uint16_t length);
// Primary weights over the whole length; with breakTies, equal strings then in byte order.
int ComparePrimary(const Driver& d, const uint8_t* a, const uint8_t* b, uint16_t length, bool breakTies);
// Texts of their own lengths under the key collation. exact false: over the right operand's
// length (a shorter left one padded with blanks); exact true: the shorter padded with blanks.
int CompareTexts(const Driver& d, const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB, bool exact);

}  // namespace lgx
