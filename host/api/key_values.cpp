#include "key_values.h"

#include <bit>

namespace orval {

double DoubleOfKey(const uint8_t* key, size_t length) {
  uint64_t bits = 0;
  for (size_t i = 0; i < 8 && i < length; ++i) bits |= uint64_t{key[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

Date DateOfDay(int64_t day) {
  int64_t l = day + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  Date d;
  d.day = static_cast<uint16_t>(l - 2447 * j / 80);
  l = j / 11;
  d.month = static_cast<uint16_t>(j + 2 - 12 * l);
  d.year = static_cast<int32_t>(100 * (n - 49) + i + l);
  return d;
}

}  // namespace orval
