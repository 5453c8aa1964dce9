/*
 * Pins the calendar arithmetic behind JulianDay: encoding and decoding days, the eight-character
 * stored form, the short display form, and the reading and checking of typed dates. Many
 * expectations are themselves built with EncodeDate, so the literal day numbers in the first test
 * anchor the later ones. Text that cannot be read as a date comes back as kBlankDate, while months
 * and days out of range are carried into neighbouring ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "expr/julian_date.h"

namespace {

JulianDay FromText(const std::string& s) { return DateFromText(s.c_str(), s.size()); }

std::string Stored(JulianDay d) {
  char out[8];
  DateToStoredText(d, out);
  return std::string(out, 8);
}

// Eleven characters hold the longest form expected here, "01/01/01 BC"; the call's return value
// ends the string, so no terminator is needed.
std::string Display(JulianDay d) {
  char out[11];
  return std::string(out, DateToDisplayText(d, out));
}

TEST(JulianDate, EncodesKnownDays) {
  EXPECT_EQ(EncodeDate(1994, 1, 31, false), 2449384);
  EXPECT_EQ(EncodeDate(2000, 2, 29, false), 2451604);
  EXPECT_EQ(EncodeDate(1, 1, 1, false), 1721426);
  EXPECT_EQ(EncodeDate(1960, 12, 31, false), 2437300);
  // Days beyond the month count on; day 0 is the last day of the previous month.
  EXPECT_EQ(EncodeDate(1994, 2, 30, false), EncodeDate(1994, 3, 2, false));
  EXPECT_EQ(EncodeDate(1994, 3, 0, false), EncodeDate(1994, 2, 28, false));
}

TEST(JulianDate, LeapYears) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(EncodeDate(2000, 3, 1, false) - EncodeDate(2000, 2, 28, false), 2);
  EXPECT_EQ(EncodeDate(1900, 3, 1, false) - EncodeDate(1900, 2, 28, false), 1);
  EXPECT_EQ(EncodeDate(2001, 1, 1, false) - EncodeDate(2000, 1, 1, false), 366);
  EXPECT_EQ(EncodeDate(2101, 1, 1, false) - EncodeDate(2100, 1, 1, false), 365);
}

// Within a BC year the day number falls as the date advances: 1 January 1 BC is 1721424 and 31
// December is 1721059, which is 365 lower, so the year has 366 days. 1 January 2 BC comes next at
// 1721058.
TEST(JulianDate, BcYearsRunBackwards) {
  EXPECT_EQ(EncodeDate(1, 1, 1, true), 1721424);
  EXPECT_EQ(EncodeDate(1, 12, 31, true), 1721059);  // 1 BC is a leap year
  EXPECT_EQ(EncodeDate(2, 1, 1, true), 1721425 - 367);
  EXPECT_EQ(EncodeDate(5, 3, 1, true) - EncodeDate(5, 2, 28, true), -2);  // 5 BC is leap
  EXPECT_EQ(EncodeDate(4, 3, 1, true) - EncodeDate(4, 2, 28, true), -1);
  const CalendarDate d = DecodeDate(1721059);
  EXPECT_EQ(d.year, -1);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(Display(1721424), "01/01/01 BC");
}

TEST(JulianDate, DecodeInvertsEncodeAcrossCenturies) {
  // Every day from 1 January 1600 for about 1100 years, and a stretch of BC days.
  for (JulianDay n = EncodeDate(1600, 1, 1, false); n < EncodeDate(2700, 1, 1, false); ++n) {
    const CalendarDate d = DecodeDate(n);
    ASSERT_EQ(EncodeDate(d.year, d.month, d.day, false), n) << n;
    // The round trip alone would not reject 28 February decoded as day 0 of March, since
    // EncodeDate gives both the same number.
    ASSERT_GE(d.day, 1);
    ASSERT_LE(d.month, 12);
  }
  for (JulianDay n = 1721424; n > 1721424 - 40000; --n) {
    const CalendarDate d = DecodeDate(n);
    ASSERT_LT(d.year, 0);
    // Decoded BC years are negative, but EncodeDate takes a positive year with the flag set.
    ASSERT_EQ(EncodeDate(-d.year, d.month, d.day, true), n) << n;
  }
}

TEST(JulianDate, StoredText) {
  EXPECT_EQ(DateFromStoredText("19940131"), 2449384);
  EXPECT_EQ(DateFromStoredText("        "), kBlankDate);
  EXPECT_EQ(Stored(2449384), "19940131");
  EXPECT_EQ(Stored(kBlankDate), "        ");
  EXPECT_EQ(Stored(EncodeDate(12, 3, 4, false)), "00120304");
  EXPECT_EQ(Stored(EncodeDate(10000, 1, 1, false)), "        ");
  // Zeros and stray characters are taken as digits, never read outside the month table.
  EXPECT_EQ(DateFromStoredText("00000000"), kBlankDate);
  EXPECT_EQ(DateFromStoredText("19941301"), EncodeDate(1995, 1, 1, false));
  EXPECT_NE(DateFromStoredText("\xff\xff\xff\xff\xff\xff\xff\xff"), 0);
}

TEST(JulianDate, DisplayText) {
  EXPECT_EQ(Display(2449384), "01/31/94");
  EXPECT_EQ(Display(kBlankDate), "  /  /  ");
  // Display drops the century: 2005 prints as 05, while the text rules below turn a typed 5 into
  // 1905.
  EXPECT_EQ(Display(EncodeDate(2005, 7, 4, false)), "07/04/05");
}

TEST(JulianDate, DateFromTextRules) {
  // The number of digits decides the century: "94" and "5" get 1900 added, but "094" is the year
  // 94. Month 0 is December of the year before, and month 13 is January of the next. Month 14 with
  // day 5 gives 4 February 1995, 30 days after 5 January. Blanks may follow the year, but not the
  // BC mark.
  struct Case {
    const char* text;
    JulianDay expected;
  } cases[] = {
      {"12/31/94", EncodeDate(1994, 12, 31, false)},
      {"02/30/94", EncodeDate(1994, 3, 2, false)},
      {"00/15/94", EncodeDate(1993, 12, 15, false)},
      {"13/01/94", EncodeDate(1995, 1, 1, false)},
      {"14/05/94", EncodeDate(1995, 2, 4, false)},
      {"7/4/1776", EncodeDate(1776, 7, 4, false)},
      {"7/4/094", EncodeDate(94, 7, 4, false)},
      {"7/4/5", EncodeDate(1905, 7, 4, false)},
      {"12-31-94", EncodeDate(1994, 12, 31, false)},
      {"12x31y94", EncodeDate(1994, 12, 31, false)},
      {" 1/ 2/ 3  ", EncodeDate(1903, 1, 2, false)},
      {"1/1/100 bc", EncodeDate(100, 1, 1, true)},
      {"1/1/100BC", EncodeDate(100, 1, 1, true)},
      {"00/00/00", kBlankDate},
      {"", kBlankDate},
      {"12/31/94X", kBlankDate},
      {"12/31/94 BC ", kBlankDate},
      {"12/31", kBlankDate},
      {"12/", kBlankDate},
      {"/12/31/94", kBlankDate},
      {"1/1/000", kBlankDate},  // year 0 does not exist
  };
  for (const Case& c : cases) EXPECT_EQ(FromText(c.text), c.expected) << c.text;
}

TEST(JulianDate, DateFromTextLimits) {
  // Nine digits per group are read; a tenth gives the blank date instead of an overflow.
  EXPECT_EQ(FromText("1/1/0000002000"), kBlankDate);
  EXPECT_EQ(FromText("1/1/000002000"), EncodeDate(2000, 1, 1, false));
  // 1 January 2000 is day 2451545, so this one is 1002451543, which still fits in 32 bits.
  EXPECT_EQ(FromText("1/999999999/2000"), EncodeDate(2000, 1, 999999999, false));
  // The equality above would also hold if both sides were blank.
  EXPECT_NE(FromText("1/999999999/2000"), kBlankDate);
  // Beyond 32 bits the date is blank, in both directions.
  EXPECT_EQ(FromText("1/1/999999999"), kBlankDate);
  EXPECT_EQ(FromText("1/1/999999999 BC"), kBlankDate);
  EXPECT_EQ(FromText("999999999/1/1"), kBlankDate);
  EXPECT_EQ(EncodeDate(5000000, 1, 1, false), EncodeDate(5000000, 1, 1, false));
  EXPECT_LT(EncodeDate(5000000, 1, 1, false), kBlankDate);
  // Only the given length is read.
  EXPECT_EQ(DateFromText("12/31/94X", 8), EncodeDate(1994, 12, 31, false));
}

// This check looks at the form and is not a preview of DateFromText: it accepts "12/31/94X", which
// DateFromText turns into the blank date, and rejects "12/31.94" because the two separators
// differ.
TEST(JulianDate, DateLiteralCheck) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"12/31/94", true}, {"12.31.94", true},  {"12-31-94", true},  {"", true},
      {"  / / ", true},   {" 1/ 2/ 3", true},  {"12/31/94X", true}, {"12/31.94", false},
      {"12/31", false},   {"12 31 94", false}, {"a/b/c", false},    {"12,31,94", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDateLiteral(c.text, std::strlen(c.text)), c.valid) << c.text;
}

}  // namespace
