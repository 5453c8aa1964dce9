/*
 * Checks how numbers from integers, long doubles and field text become strings of a given width,
 * and how text is read back into numbers. Each source first turns into a NumberDigits (digits,
 * point position, sign), and FormatNumber lays that out as fixed form, exponent form or stars. The
 * helpers Int, Float and Field take these two steps in that order and share Format for the second,
 * so the tables below differ only in value, width and decimals. The last two tests need none of
 * this and call the text readers directly.
 */
#include "expr/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "expr/number_digits.h"

namespace {

// The strlen check proves that the text ends in a NUL exactly at the reported length, which
// comparing the returned string alone would not show.
std::string Format(const NumberDigits& n, int width, int decimals, bool* overflow = nullptr) {
  FormattedNumber out;
  FormatNumber(n, width, decimals, &out);
  EXPECT_EQ(std::strlen(out.text), out.length);
  if (overflow) *overflow = out.overflow;
  return std::string(out.text, out.length);
}

std::string Int(int32_t v, int width, int decimals) {
  NumberDigits n;
  DigitsFromInteger(v, &n);
  return Format(n, width, decimals);
}

std::string Float(long double v, int width, int decimals, bool* overflow = nullptr) {
  NumberDigits n;
  DigitsFromFloat(v, kFormatDecimals, &n);
  return Format(n, width, decimals, overflow);
}

std::string Field(const char* text, int width, int decimals) {
  NumberDigits n;
  DigitsFromFieldText(text, std::strlen(text), &n);
  return Format(n, width, decimals);
}

TEST(NumberDigits, Sources) {
  NumberDigits n;
  DigitsFromFloat(0.05L, kFormatDecimals, &n);
  EXPECT_STREQ(n.digits, "5");
  // The point counts from the first nonzero digit: 0.05 is .5E-1, hence -1, and 1234.5 is
  // .12345E+4, hence 4.
  EXPECT_EQ(n.point, -1);
  DigitsFromFloat(-1234.5L, kCompareDecimals, &n);
  EXPECT_STREQ(n.digits, "12345");
  EXPECT_EQ(n.point, 4);
  EXPECT_TRUE(n.negative);
  DigitsFromFloat(0.0L, kFormatDecimals, &n);
  EXPECT_EQ(n.length, 0);
  EXPECT_FALSE(n.negative);
  DigitsFromFloat(1e-30L, kFormatDecimals, &n);  // rounds to zero at 19 places
  EXPECT_EQ(n.length, 0);
  DigitsFromFloat(ldexpl(1, 1000), kFormatDecimals, &n);  // too long for fixed digits
  EXPECT_EQ(n.point, 302);
  EXPECT_EQ(std::string(n.digits).substr(0, 12), "107150860718");
  // The magnitude 2147483648 is one more than int32_t can hold, so it cannot be had by negating
  // the value in that type.
  DigitsFromInteger(INT32_MIN, &n);
  EXPECT_STREQ(n.digits, "2147483648");
  EXPECT_TRUE(n.negative);
  DigitsFromFieldText("   -12.50", 9, &n);
  // Field text keeps its own '.' and trailing zero in the digits, while the point still counts the
  // two places before it.
  EXPECT_STREQ(n.digits, "12.50");
  EXPECT_EQ(n.point, 2);
  EXPECT_TRUE(n.negative);
}

TEST(FormatNumber, FixedForm) {
  EXPECT_EQ(Int(123, 10, 0), "       123");
  EXPECT_EQ(Int(-123, 10, 0), "      -123");
  EXPECT_EQ(Int(0, 10, 0), "         0");
  EXPECT_EQ(Float(2.5L, 10, 0), "         3");
  EXPECT_EQ(Float(0.5L, 10, 0), "         1");
  EXPECT_EQ(Float(3.14159L, 10, 2), "      3.14");
  EXPECT_EQ(Float(12345.678L, 8, 2), "12345.68");
  EXPECT_EQ(Float(99.95L, 5, 1), "100.0");
  EXPECT_EQ(Int(5, 10, 2), "      5.00");
  EXPECT_EQ(Float(0.25L, 10, 1), "       0.3");
  // Only the first dropped digit decides the rounding: for 0.05 that is 0, so nothing rounds up,
  // while 0.5 becomes 1.
  EXPECT_EQ(Float(0.05L, 10, 0), "         0");
}

TEST(FormatNumber, CarryPastTheFirstDigitWidensByOne) {
  // 999 fills the width of 3, and the carry makes it 1000. The result is then one character longer
  // than asked, so a caller must leave room for it.
  EXPECT_EQ(Float(999.6L, 3, 0), "1000");
  EXPECT_EQ(Float(9.996L, 4, 2), "10.00");
  EXPECT_EQ(Float(-99.96L, 6, 1), "-100.0");
}

TEST(FormatNumber, NegativeSignOnlyWhenADigitShows) {
  EXPECT_EQ(Float(-0.4L, 10, 0), "         0");
  EXPECT_EQ(Float(-0.04L, 10, 1), "       0.0");
  EXPECT_EQ(Float(-0.4L, 10, 1), "      -0.4");
  EXPECT_EQ(Float(-0.06L, 10, 1), "      -0.1");
  EXPECT_EQ(Float(-0.5L, 10, 0), "        -1");
}

TEST(FormatNumber, TooWide) {
  EXPECT_EQ(Int(1234, 3, 0), "***");
  EXPECT_EQ(Int(-123, 3, 0), "***");
  EXPECT_EQ(Int(123, 3, 2), "123");  // the decimals are dropped first
  EXPECT_EQ(Int(123, 4, 2), " 123");
  // Three digits and the point leave one place for a decimal. At width 4 the point would end the
  // text, so it goes too.
  EXPECT_EQ(Int(123, 5, 2), "123.0");
}

TEST(FormatNumber, ExponentForm) {
  // Starts as true so that the check below proves the formatter clears it.
  bool overflow = true;
  EXPECT_EQ(Float(1e25L, 10, 0, &overflow), " .1000E+26");
  EXPECT_FALSE(overflow);
  EXPECT_EQ(Float(1e25L, 0, 0), " .10000000000000E+26");
  EXPECT_EQ(Float(-1.5e25L, 10, 0), "-.1500E+26");
  EXPECT_EQ(Float(0.001L, 10, 1), " .10000E-2");
  EXPECT_EQ(Float(ldexpl(1, 1000), 10, 0), " .107E+302");
  EXPECT_EQ(Float(ldexpl(1, 1000), 0, 0), " .1071508607186E+302");
  // The sign place, the point and E+302 use up all 7 characters, so no digit fits and stars
  // result.
  EXPECT_EQ(Float(ldexpl(1, 1000), 7, 0, &overflow), "*******");
  EXPECT_TRUE(overflow);
  EXPECT_EQ(Float(1e25L, 6, 0), "******");
  EXPECT_EQ(Float(123456789012345678901234.0L, 10, 0, &overflow), " .1234E+24");
  EXPECT_TRUE(overflow);  // digits were dropped
}

TEST(FormatNumber, FieldText) {
  EXPECT_EQ(Field("   12.50", 10, 2), "     12.50");
  EXPECT_EQ(Field("   12.56", 10, 1), "      12.6");
  EXPECT_EQ(Field("  -12.50", 10, 0), "       -13");
  EXPECT_EQ(Field("     42", 5, 0), "   42");
  EXPECT_EQ(Field("0.05", 10, 2), "      0.05");
}

TEST(FormatNumber, DefaultWidth) {
  EXPECT_EQ(Int(123, 0, 0), "       123");
  EXPECT_EQ(Int(123, 0, 2), "       123.00");  // 10 places, and 3 for the decimals
  EXPECT_EQ(Float(1e-15L, 0, 0), "         0");
}

TEST(FormatNumber, WidthsAndDecimalsAreBounded) {
  EXPECT_EQ(Int(1, 1000, 0).size(), static_cast<size_t>(kMaxNumberWidth));
  EXPECT_EQ(Int(1, 10, 32767).size(), 10u);
  // 9.999999 rounds up to 10.00000, yet at the greatest width the carry must not add a character.
  EXPECT_EQ(Float(9.999999L, kMaxNumberWidth, 5).size(), static_cast<size_t>(kMaxNumberWidth));
  NumberDigits n;
  DigitsFromFloat(1.0L / 0.0L, kFormatDecimals, &n);
  EXPECT_EQ(Format(n, 10, 0), "**********");
}

TEST(TextToNumber, LongReading) {
  EXPECT_EQ(TextToLong("  -42abc", 8), -42);
  EXPECT_EQ(TextToLong("+7", 2), 7);
  EXPECT_EQ(TextToLong("12345", 3), 123);
  EXPECT_EQ(TextToLong("abc", 3), 0);
  // Values out of range stop at the nearest limit instead of wrapping.
  EXPECT_EQ(TextToLong("99999999999999999999", 20), INT32_MAX);
  EXPECT_EQ(TextToLong("-99999999999999999999", 21), INT32_MIN);
  EXPECT_EQ(TextToLong("-2147483648", 11), INT32_MIN);
}

TEST(TextToNumber, FloatReading) {
  EXPECT_EQ(TextToFloat("1.5", 3), 1.5L);
  EXPECT_EQ(TextToFloat(" -2.5E2x", 8), -250.0L);
  EXPECT_EQ(TextToFloat("1e", 2), 1.0L);
  EXPECT_EQ(TextToFloat(".5", 2), 0.5L);
  // Words and hexadecimal, which strtold would accept, are not numbers here.
  EXPECT_EQ(TextToFloat("inf", 3), 0.0L);
  EXPECT_EQ(TextToFloat("0x10", 4), 0.0L);
  EXPECT_EQ(TextToFloat("12345", 2), 12.0L);
}

}  // namespace
