// Dates as Julian day numbers and their text forms: the stored YYYYMMDD text of date fields,
// the mm/dd/yy display text, the month/day/year text that CTOD and date literals read.
// Years before year 1 (BC) count backwards from 1721425, later days of a BC year having
// smaller numbers. Every conversion stays within 32 bits: a date outside them is blank.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/index_keys.h"

using JulianDay = int32_t;

constexpr JulianDay kBlankDate = 0x7FFFFFFF;
constexpr JulianDay kFirstDayOfYear1 = kFirstCalendarDay;
constexpr JulianDay kLastDayOfYear9999 = kLastCalendarDay;
constexpr char kDateSeparator = '/';

struct CalendarDate {
  int32_t year;  // negative for BC; 0 for the blank date
  int32_t month;
  int32_t day;
};

bool IsLeapYear(int32_t year);  // year >= 1

// day-of-year + the number of the last day of the previous year. Days outside the month count
// on from its start (day 0 is the last day of the previous month); a month outside 1..12
// carries into the year. Year 0 (so also a stored text of zeros), a year that the month
// carries to 0, and a result outside 32 bits give the blank date.
JulianDay EncodeDate(int64_t year, int64_t month, int64_t day, bool bc);
CalendarDate DecodeDate(JulianDay date);

// 8 characters YYYYMMDD taken as digits without checking; eight blanks give the blank date.
JulianDay DateFromStoredText(const char* text8);
// 8 characters YYYYMMDD (the absolute year); the blank date, and a year above 9999, give blanks.
void DateToStoredText(JulianDay date, char* out8);
// mm/dd/yy, with " BC" appended for a BC date; returns the length (8 or 11). The blank date
// gives blanks with the two separators. out needs 11 bytes.
size_t DateToDisplayText(JulianDay date, char* out);

// The CTOD rule: month, day, year digit groups separated by single characters, an optional
// trailing BC; anything else gives the blank date.
JulianDay DateFromText(const char* text, size_t length);
// The check of a date literal in braces: blank or three digit groups with one separator kind.
bool IsValidDateLiteral(const char* text, size_t length);
// Whether a month/day/year text names a day of the calendar as written: a month 1..12, a day
// of that month, a year from 1 (with fewer than three digits in the 1900s), and nothing after
// it but blanks and BC; or a blank date (blanks and separators, or all zeros). CTOD carries a
// month or day past its end on; a date literal may not.
bool IsCalendarDateText(const char* text, size_t length);
