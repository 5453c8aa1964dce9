/*
 * Checks the conversions between numbers and text. The digit services return bare digits and
 * report the decimal point and the sign separately, and two helpers gather the three into one
 * value to compare. Fixed tables cover rounding and extreme sizes, and a long run of generated
 * values is held against printf. The last tests read floats and integers from text and write
 * integers in a given base.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "services.h"

namespace {

// The point counts from the start of the text: "12346" with point 3 reads 123.46. A negative point
// stands for zeros before the first digit, so "123" with point -1 reads 0.0123. The sign is 1 for
// a negative value.
struct Digits {
  std::string text;
  int point;
  int sign;
};

Digits Fixed(double v, int decimals) {
  // The odd starting values would show up in a comparison if the service left an output unset.
  int16_t p = -99, s = -99;
  std::string t = host::EngineFloatToDigits(v, static_cast<int16_t>(decimals), &p, &s);
  return {t, p, s};
}

Digits Significant(double v, int count) {
  int16_t p = -99, s = -99;
  std::string t = host::EngineFloatToDigitsE(v, static_cast<int16_t>(count), &p, &s);
  return {t, p, s};
}

TEST(FloatToDigits, FixedDecimals) {
  struct Case {
    double v;
    int decimals;
    const char* text;
    int point;
    int sign;
  } cases[] = {
      {123.456, 2, "12346", 3, 0}, {-123.456, 0, "123", 3, 1},
      {0.0123, 4, "123", -1, 0},   {0.5, 0, "1", 1, 0},  // a tie rounds away from zero
      {2.5, 0, "3", 1, 0},         {-0.125, 2, "13", 0, 1},
      {9.995, 2, "999", 1, 0},  // 9.995 is stored just below the tie
      {99.5, 0, "100", 3, 0},      {1e20, 0, "100000000000000000000", 21, 0},
  };
  for (const Case& c : cases) {
    Digits d = Fixed(c.v, c.decimals);
    EXPECT_EQ(d.text, c.text) << c.v;
    EXPECT_EQ(d.point, c.point) << c.v;
    EXPECT_EQ(d.sign, c.sign) << c.v;
    // The digits end exactly at the last decimal asked for: 123.456 at 2 decimals has 3 + 2 = 5
    // digits, and 0.0123 at 4 has -1 + 4 = 3.
    EXPECT_EQ(static_cast<int>(d.text.size()), d.point + c.decimals) << c.v;
  }
}

TEST(FloatToDigits, ValueRoundingToZeroStartsWithZero) {
  for (double v : {0.001, -0.004, 0.0}) {
    Digits d = Fixed(v, 2);
    ASSERT_FALSE(d.text.empty());
    EXPECT_EQ(d.text[0], '0') << v;
    EXPECT_EQ(static_cast<int>(d.text.size()), d.point + 2) << v;
  }
  // The sign of the value survives even when all its digits round away.
  EXPECT_EQ(Fixed(-0.004, 2).sign, 1);
}

TEST(FloatToDigits, TinyValueAtManyDecimalsFindsItsDigits) {
  // 299 zeros follow the decimal point before the 15, hence the point of -299; 308 decimals then
  // leave 9 digits.
  Digits d = Fixed(1.5e-300, 308);
  EXPECT_EQ(d.point, -299);
  EXPECT_EQ(d.text.substr(0, 2), "15");
  EXPECT_EQ(static_cast<int>(d.text.size()), d.point + 308);
  // The largest value with the most decimals the callers use: more than 600 digits.
  Digits big = Fixed(1.7e308, 308);
  // 309 digits before the point and 308 behind it make 617.
  EXPECT_EQ(big.point, 309);
  EXPECT_EQ(big.text.size(), 617u);
}

// The digit service against printf's fixed form over many values: both round the exact binary
// value, but on an exact tie printf rounds to even, so ties are left out.
TEST(FloatToDigits, AgreesWithThePrintedFixedForm) {
  // The constant seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0), exponent(-8, 17);
  std::uniform_int_distribution<int> decimals(0, 18);
  for (int i = 0; i < 20000; ++i) {
    double v = mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
    if (i % 2) v = -v;
    int n = decimals(random);
    char buf[512];
    // Sixty decimals more than asked show what gets rounded off. For 0.125 at 2 decimals the tail
    // is a 5 followed by zeros, an exact tie, and the value is skipped.
    std::snprintf(buf, sizeof buf, "%.*f", n + 60, std::fabs(v));
    std::string tail = std::string(buf).substr(std::string(buf).find('.') + 1 + n);
    if (tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos) continue;
    std::snprintf(buf, sizeof buf, "%.*f", n, std::fabs(v));
    std::string printed(buf);
    // Turns the printed form into digits and point. "0.0123" has its dot at 1; without the dot and
    // the two leading zeros it is "123", and the point becomes 1 - 2 = -1.
    size_t dot = printed.find('.');
    int point = static_cast<int>(dot == std::string::npos ? printed.size() : dot);
    if (dot != std::string::npos) printed.erase(dot, 1);
    size_t first = printed.find_first_not_of('0');
    if (first == std::string::npos) continue;  // rounds to zero: its own test covers that form
    printed.erase(0, first);
    point -= static_cast<int>(first);
    Digits d = Fixed(v, n);
    ASSERT_EQ(d.text, printed) << v << " at " << n;
    ASSERT_EQ(d.point, point) << v << " at " << n;
    ASSERT_EQ(d.sign, i % 2);
  }
}

TEST(FloatToDigitsE, SignificantDigits) {
  struct Case {
    double v;
    int count;
    const char* text;
    int point;
  } cases[] = {
      {1.5e20, 4, "1500", 21},
      {9.99, 2, "10", 2},
      {0.000123456, 3, "123", -3},
      {-42, 5, "42000", 2},
  };
  for (const Case& c : cases) {
    Digits d = Significant(c.v, c.count);
    EXPECT_EQ(d.text, c.text) << c.v;
    EXPECT_EQ(d.point, c.point) << c.v;
  }
  EXPECT_EQ(Significant(-42, 2).sign, 1);
}

TEST(StrToFloat, AcceptsTheDecimalFormAndStopsAfterIt) {
  EXPECT_DOUBLE_EQ(host::EngineStrToFloat("  -12.5e2xyz"), -1250);
  EXPECT_DOUBLE_EQ(host::EngineStrToFloat("+.5"), 0.5);
  // An exponent letter without digits behind it is ignored, and the number before it still counts.
  EXPECT_DOUBLE_EQ(host::EngineStrToFloat("3.E"), 3);
  EXPECT_DOUBLE_EQ(host::EngineStrToFloat("7e+"), 7);
  EXPECT_EQ(host::EngineStrToFloat("     "), 0);
  EXPECT_EQ(host::EngineStrToFloat("inf"), 0);
  // Hexadecimal is not read: the number ends at the x, leaving 0.
  EXPECT_EQ(host::EngineStrToFloat("0x10"), 0);
  EXPECT_TRUE(std::isinf(host::EngineStrToFloat("1e999")));
}

TEST(StrToInt, CarriesValuesBeyondSixteenBits) {
  EXPECT_EQ(host::EngineStrToInt("32768"), 32768);
  EXPECT_EQ(host::EngineStrToInt("  -17abc"), -17);
  EXPECT_EQ(host::EngineStrToInt("x1"), 0);
  // Values beyond 32 bits stop at the nearest limit instead of wrapping round.
  EXPECT_EQ(host::EngineStrToInt("99999999999"), INT32_MAX);
  EXPECT_EQ(host::EngineStrToInt("-99999999999"), INT32_MIN);
}

TEST(IntToStr, WritesSignAndDigits) {
  char buf[40];
  ASSERT_EQ(host::EngineIntToStr(-32768, buf, 10), 0);
  EXPECT_STREQ(buf, "-32768");
  // The magnitude of INT32_MIN does not fit in an int32_t, so simply negating the value would
  // overflow.
  ASSERT_EQ(host::EngineLongToStr(INT32_MIN, buf, 10), 0);
  EXPECT_STREQ(buf, "-2147483648");
  ASSERT_EQ(host::EngineLongToStr(255, buf, 16), 0);
  EXPECT_STREQ(buf, "FF");
  EXPECT_EQ(host::EngineIntToStr(1, buf, 1), ErrInvalidParameter);
}

}  // namespace
