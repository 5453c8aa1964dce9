/*
 * Checks the engine's calendar and clock services. Dates are day numbers counted from 1 January of
 * year 1, with 0 as the encoder's answer for an invalid date, and times are milliseconds of the
 * day. Encoding and decoding are tested against each other as well as against fixed values, up to
 * the largest 32-bit day number.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "services.h"

namespace {

TEST(EncodeDate, DayOneIsFirstOfJanuaryYearOne) {
  EXPECT_EQ(host::EngineEncodeDate(1, 1, 1), 1);
  EXPECT_EQ(host::EngineEncodeDate(12, 31, 1), 365);
  EXPECT_EQ(host::EngineEncodeDate(1, 1, 2), 366);
  // Julian day 2451545 is 1 January 2000; the day number plus 1721425 gives it.
  EXPECT_EQ(host::EngineEncodeDate(1, 1, 2000) + 1721425, 2451545);
}

// A century year is a leap year only if 400 divides it: 29 February exists in 2000 but not in
// 1900.
TEST(EncodeDate, LeapYearsAndInvalidDates) {
  struct Case {
    uint16_t month, day;
    int32_t year;
    bool valid;
  } cases[] = {
      {2, 29, 2000, true}, {2, 29, 1900, false}, {2, 29, 2024, true},  {2, 29, 2023, false},
      {2, 28, 1900, true}, {4, 31, 2020, false}, {13, 1, 2020, false}, {0, 1, 2020, false},
      {1, 0, 2020, false}, {1, 1, 0, false},     {1, 1, -5, false},    {12, 31, 9999, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::EngineEncodeDate(c.month, c.day, c.year) != 0, c.valid) << c.year << "-" << c.month << "-" << c.day;
}

TEST(DecodeDate, RoundTripsAcrossTheRange) {
  // The values sit on edges: 59 and 60 are 28 February and 1 March of year 1, and 730119 and
  // 730120 are the last day of 1999 and the first of 2000.
  for (int32_t date : {1, 59, 60, 365, 366, 730119, 730120, 2147483647}) {
    uint16_t m = 0, d = 0;
    int32_t y = 0;
    ASSERT_EQ(host::EngineDecodeDate(date, &m, &d, &y), 0) << date;
    EXPECT_EQ(host::EngineEncodeDate(m, d, y), date) << date;
  }
  uint16_t m, d;
  int32_t y;
  ASSERT_EQ(host::EngineDecodeDate(2147483647, &m, &d, &y), 0);
  EXPECT_GT(y, 99999);  // years of more than five digits exist
  EXPECT_NE(host::EngineDecodeDate(0, &m, &d, &y), 0);
  EXPECT_NE(host::EngineDecodeDate(INT32_MIN, &m, &d, &y), 0);
  // Dates past the last 32-bit day number do not encode.
  EXPECT_EQ(host::EngineEncodeDate(12, 31, y), 0);
  EXPECT_EQ(host::EngineEncodeDate(1, 1, y + 1), 0);
}

TEST(Time, EncodesMillisecondsOfTheDayAndComposes) {
  EXPECT_EQ(host::EngineEncodeTime(0, 0, 0), 0u);
  // The third argument carries seconds and milliseconds together: 23 * 3600000 + 59 * 60000 +
  // 59999 = 86399999.
  EXPECT_EQ(host::EngineEncodeTime(23, 59, 59999), 86399999u);
  uint8_t out[8];
  ASSERT_EQ(host::EngineComposeDateTime(2, 1000, out), 0);
  double stamp;
  std::memcpy(&stamp, out, 8);
  // Day 2 at one second past midnight gives 172801000, with the day number multiplied as it
  // stands.
  EXPECT_EQ(stamp, 2 * 86400000.0 + 1000);
}

TEST(Clock, TimeStaysWithinTheMinuteAndDateIsPlausible) {
  // The starting values are out of range, so an output left unwritten fails the checks.
  uint16_t h = 99, m = 99, ms = 65535;
  ASSERT_EQ(host::EngineGetTime(&h, &m, &ms), 0);
  EXPECT_LT(h, 24);
  EXPECT_LT(m, 60);
  EXPECT_LT(ms, 60000);
  EngineDate date{};
  ASSERT_EQ(host::EngineGetDate(&date), 0);
  EXPECT_NE(host::EngineEncodeDate(date.month, date.day, date.year), 0);
  uint32_t before = host::EngineTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(host::EngineTickCount() - before, 20u);  // unsigned: also across a wrap
}

}  // namespace
