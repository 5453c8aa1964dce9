/*
 * Reads a key's bytes as a double and converts between day numbers and Gregorian dates by integer
 * arithmetic, with no shared state.
 */
#include "key_values.h"

#include <bit>

namespace orval {

double DoubleOfKey(const uint8_t* key, size_t length) {
  uint64_t bits = 0;
  // A key shorter than 8 bytes leaves the missing high bytes zero.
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

int64_t DayOfDate(const Date& d) {
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // year's end.
  const int64_t a = (14 - d.month) / 12;
  const int64_t y = int64_t{d.year} + 4800 - a;
  const int64_t m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace orval
