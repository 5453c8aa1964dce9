// The engine's day numbers as the date converters use them: a day number plus 1721425 is the
// Julian day number, for reference dates of the expression engine's calendar.
#include <gtest/gtest.h>

#include "services.h"

namespace {

constexpr int32_t kJulianOffset = 1721425;

TEST(JulianDays, ReferenceDates) {
  struct Case {
    int32_t year;
    uint16_t month, day;
    int32_t julian;
  } cases[] = {{1, 1, 1, 1721426},      {1960, 12, 31, 2437300}, {1994, 1, 31, 2449384}, {2000, 2, 29, 2451604},
               {1582, 10, 15, 2299161}, {1900, 3, 1, 2415080},   {9999, 12, 31, 5373484}};
  for (const Case& c : cases) {
    int32_t day = host::EngineEncodeDate(c.month, c.day, c.year);
    EXPECT_EQ(day + kJulianOffset, c.julian) << c.year << "-" << c.month << "-" << c.day;
    uint16_t m = 0, d = 0;
    int32_t y = 0;
    ASSERT_EQ(host::EngineDecodeDate(c.julian - kJulianOffset, &m, &d, &y), 0);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

// Field translation writes 0x80000000 as "99999999" itself; the engine never decodes it, nor
// any date before year 1.
TEST(JulianDays, NoDayBeforeYearOne) {
  uint16_t m, d;
  int32_t y;
  EXPECT_NE(host::EngineDecodeDate(static_cast<int32_t>(0x80000000u), &m, &d, &y), 0);
  EXPECT_NE(host::EngineDecodeDate(-1, &m, &d, &y), 0);
  EXPECT_EQ(host::EngineEncodeDate(12, 31, 0), 0);
}

}  // namespace
