/*
 * Compares byte strings through a driver's tables: the first position that decides ends the loop,
 * and Sign cuts its difference to -1, 0 or 1.
 */
#include "collation.h"

#include <algorithm>

namespace lgx {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int CompareWeights(const Driver& d, const uint8_t* a, const uint8_t* b, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return Sign(d.weight[a[i]] - d.weight[b[i]]);
  return 0;
}

int ComparePrimary(const Driver& d, const uint8_t* a, const uint8_t* b, uint16_t length, bool breakTies) {
  for (uint16_t i = 0; i < length; ++i)
    if (d.primary[a[i]] != d.primary[b[i]]) return Sign(d.primary[a[i]] - d.primary[b[i]]);
  if (!breakTies) return 0;
  for (uint16_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return Sign(a[i] - b[i]);
  return 0;
}

int CompareTexts(const Driver& d, const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB, bool exact) {
  // With exact false, "abc" against "ab" stops after two bytes and gives 0, while "ab" against
  // "abc" sets a blank against the c and gives -1.
  const uint16_t length = exact ? std::max(lenA, lenB) : lenB;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t x = i < lenA ? a[i] : ' ';
    const uint8_t y = i < lenB ? b[i] : ' ';
    if (x != y) return Sign(d.weight[x] - d.weight[y]);
  }
  return 0;
}

}  // namespace lgx
