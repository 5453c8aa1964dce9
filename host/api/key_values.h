// The values behind the fixed key forms the driver hands out: the little-endian double of
// numeric and date keys, and the calendar date of a day number.
#pragma once
#include <cstdint>
#include <vector>

#include "orval/cursor.h"

namespace orval {

double DoubleOfKey(const uint8_t* key, size_t length);
inline double DoubleOfKey(const std::vector<uint8_t>& key) { return DoubleOfKey(key.data(), key.size()); }
// The calendar date of a Julian day number, and the day number of a date.
Date DateOfDay(int64_t day);
int64_t DayOfDate(const Date& date);

}  // namespace orval
