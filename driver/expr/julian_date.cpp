/*
 * Converts between Julian day numbers, calendar dates and date texts. Texts are split into month,
 * day and year, and EncodeDate turns these into a day number; in the other direction DecodeDate
 * splits a day number and the writers print its parts. BC years travel as negative years, and
 * kBlankDate stands for whatever is no date, so callers test for that value rather than for an
 * error. The two text checks at the end judge a text without converting it.
 */
#include "expr/julian_date.h"

#include <cstdint>

namespace {

constexpr int64_t kLastDayBeforeYear1 = 1721425;
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMaxGroupDigits = 9;  // keeps every group and the arithmetic on it in range

// Rounds towards minus infinity where C++ division rounds towards zero. EncodeDate needs this for
// months below 1: month 0 gives FloorDiv(-1, 12) = -1, so December of the previous year.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeapBc(int64_t year) { return year % 4 == 1; }  // 1 BC, 5 BC, ...
bool IsLeapAd(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysBeforeMonth(int32_t month, bool leap) { return kDaysBeforeMonth[month - 1] + (leap && month > 2 ? 1 : 0); }

// Days from the start of (year - 1) BC to the end of 1 BC.
int64_t DaysBeforeBcYear(int64_t year) { return 365 * (year - 1) + FloorDiv(year + 2, 4); }

// The n full years since year 1 bring one leap day per 4 years, less one per 100, plus one per
// 400. Year 5 gives 4 * 365 + 1 = 1461.
int64_t DaysBeforeAdYear(int64_t year) {
  const int64_t n = year - 1;
  return 365 * n + n / 4 - n / 100 + n / 400;
}

// dayOfYear counts from 1. Searching down from December finds the last month that starts before
// that day: day 60 is 1 March in a common year (59 days before March) and 29 February in a leap
// year (60 days before March).
void MonthAndDay(int64_t dayOfYear, bool leap, CalendarDate* out) {
  int32_t month = 12;
  while (month > 1 && DaysBeforeMonth(month, leap) >= dayOfYear) --month;
  out->month = month;
  out->day = static_cast<int32_t>(dayOfYear - DaysBeforeMonth(month, leap));
}

void TwoDigits(int64_t value, char* out) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The separators a date literal may use.
bool IsSeparator(char c) { return c == '/' || c == '.' || c == '-' || c == kDateSeparator; }
bool IsBlankOrSeparator(char c) { return c == ' ' || IsSeparator(c); }

}  // namespace

bool IsLeapYear(int32_t year) { return IsLeapAd(year); }

JulianDay EncodeDate(int64_t year, int64_t month, int64_t day, bool bc) {
  if (year == 0) return kBlankDate;
  int64_t signedYear = bc ? -year : year;
  if (month < 1 || month > 12) {
    // Month 14 becomes month 2 of the next year. The carry works on the signed year and can change
    // the era, so it must come before the era is chosen.
    signedYear += FloorDiv(month - 1, 12);
    month = month - 1 - 12 * FloorDiv(month - 1, 12) + 1;
  }
  if (signedYear == 0) return kBlankDate;
  int64_t result;
  if (signedYear > 0) {
    const bool leap = IsLeapAd(signedYear);
    result =
        kLastDayBeforeYear1 + DaysBeforeAdYear(signedYear) + DaysBeforeMonth(static_cast<int32_t>(month), leap) + day;
  } else {
    const int64_t y = -signedYear;
    const int64_t dayOfYear = DaysBeforeMonth(static_cast<int32_t>(month), IsLeapBc(y)) + day;
    result = kLastDayBeforeYear1 - (DaysBeforeBcYear(y) + dayOfYear);
  }
  if (result < INT32_MIN || result >= kBlankDate) return kBlankDate;
  return static_cast<JulianDay>(result);
}

CalendarDate DecodeDate(JulianDay date) {
  CalendarDate out{0, 0, 0};
  if (date == kBlankDate) return out;
  if (date >= kFirstDayOfYear1) {
    int64_t days = int64_t{date} - kFirstDayOfYear1;
    const int64_t q400 = days / 146097;
    days %= 146097;
    int64_t q100 = days / 36524;
    // The last day of a 400-year span would give a quotient of 4, as the span has one day more
    // than four times 36524. Day 146096 thus stays in the fourth century and, with the same limit
    // on q1 below, reads as 31 December 400.
    if (q100 > 3) q100 = 3;
    days -= q100 * 36524;
    const int64_t q4 = days / 1461;
    days %= 1461;
    int64_t q1 = days / 365;
    if (q1 > 3) q1 = 3;
    days -= q1 * 365;
    out.year = static_cast<int32_t>(400 * q400 + 100 * q100 + 4 * q4 + q1 + 1);
    MonthAndDay(days + 1, IsLeapYear(out.year), &out);
    return out;
  }
  // BC: k-th day counted backwards from 1721425; day 1721425 itself lies between the eras and
  // reads as 1 January 1 BC.
  int64_t k = kLastDayBeforeYear1 - date;
  if (k < 1) k = 1;
  const int64_t cycle = (k - 1) / 1461;
  const int64_t rest = (k - 1) % 1461;
  int64_t yearInCycle, dayOfYear;
  // Counted backwards, a cycle of 1461 days begins with its leap year (1 BC, 5 BC), hence the 366
  // days first. With k = 367, rest is 366 and the date is 1 January 2 BC.
  if (rest < 366) {
    yearInCycle = 0;
    dayOfYear = rest + 1;
  } else {
    yearInCycle = 1 + (rest - 366) / 365;
    dayOfYear = (rest - 366) % 365 + 1;
  }
  const int64_t year = 4 * cycle + yearInCycle + 1;
  out.year = static_cast<int32_t>(-year);
  MonthAndDay(dayOfYear, IsLeapBc(year), &out);
  return out;
}

JulianDay DateFromStoredText(const char* text8) {
  bool blank = true;
  for (int i = 0; i < 8; ++i) blank = blank && text8[i] == ' ';
  if (blank) return kBlankDate;
  auto digits = [&](int from, int count) {
    int64_t v = 0;
    for (int i = from; i < from + count; ++i) v = v * 10 + (static_cast<unsigned char>(text8[i]) - '0');
    return v;
  };
  return EncodeDate(digits(0, 4), digits(4, 2), digits(6, 2), false);
}

void DateToStoredText(JulianDay date, char* out8) {
  const CalendarDate d = DecodeDate(date);
  const int64_t year = d.year < 0 ? -int64_t{d.year} : d.year;
  if (date == kBlankDate || year > 9999) {
    for (int i = 0; i < 8; ++i) out8[i] = ' ';
    return;
  }
  TwoDigits(year / 100, out8);
  TwoDigits(year % 100, out8 + 2);
  TwoDigits(d.month, out8 + 4);
  TwoDigits(d.day, out8 + 6);
}

size_t DateToDisplayText(JulianDay date, char* out) {
  if (date == kBlankDate) {
    const char blank[8] = {' ', ' ', kDateSeparator, ' ', ' ', kDateSeparator, ' ', ' '};
    for (int i = 0; i < 8; ++i) out[i] = blank[i];
    return 8;
  }
  const CalendarDate d = DecodeDate(date);
  const int64_t year = d.year < 0 ? -int64_t{d.year} : d.year;
  TwoDigits(d.month, out);
  out[2] = kDateSeparator;
  TwoDigits(d.day, out + 3);
  out[5] = kDateSeparator;
  TwoDigits(year % 100, out + 6);
  if (d.year >= 0) return 8;
  out[8] = ' ';
  out[9] = 'B';
  out[10] = 'C';
  return 11;
}

namespace {

// The three digit groups of a month/day/year text: blanks before each group, one separator
// character after each of the first two, then only blanks and an optional BC. False when the
// text is not of that form.
struct DateGroups {
  int64_t month, day, year;
  // Digits as written, leading zeros included: 24 is taken as 1924, but 024 as year 24.
  int yearDigits;
  bool bc;
};

bool ReadDateGroups(const char* text, size_t length, DateGroups* out) {
  size_t i = 0;
  auto at = [&](size_t k) { return k < length ? text[k] : '\0'; };
  int64_t group[3] = {0, 0, 0};
  int yearDigits = 0;
  for (int g = 0; g < 3; ++g) {
    while (at(i) == ' ') ++i;
    if (!IsDigit(at(i))) return false;
    int n = 0;
    while (IsDigit(at(i))) {
      if (++n > kMaxGroupDigits) return false;
      group[g] = group[g] * 10 + (at(i) - '0');
      ++i;
    }
    if (g < 2) {
      // Whatever character ended the digits is the separator, a blank too. So "1 /2/24" fails: the
      // blank is used up as separator and the slash is no digit.
      if (at(i) == '\0') return false;
      ++i;
    }
    yearDigits = n;
  }
  while (at(i) == ' ') ++i;
  bool bc = false;
  if (at(i) != '\0') {
    const char b = at(i), c = at(i + 1);
    if (!((b == 'B' || b == 'b') && (c == 'C' || c == 'c') && at(i + 2) == '\0')) return false;
    bc = true;
  }
  *out = {group[0], group[1], group[2], yearDigits, bc};
  return true;
}

// A year written with fewer than three digits is in the 1900s.
int64_t FullYear(const DateGroups& g) { return g.yearDigits < 3 ? g.year + 1900 : g.year; }

int64_t DaysInMonth(int64_t month, int64_t year, bool bc) {
  const bool leap = bc ? IsLeapBc(year) : IsLeapAd(year);
  return month == 12 ? 31
                     : DaysBeforeMonth(static_cast<int32_t>(month + 1), leap) -
                           DaysBeforeMonth(static_cast<int32_t>(month), leap);
}

}  // namespace

JulianDay DateFromText(const char* text, size_t length) {
  DateGroups g;
  if (!ReadDateGroups(text, length, &g)) return kBlankDate;
  int64_t month = g.month, day = g.day, year = g.year;
  if (month == 0) {
    if (day == 0 && year == 0) return kBlankDate;
    month = 12;
    // Month 0 means December of the year before. The step back comes before 1900 is added, so
    // 00/05/24 gives 5 December 1923.
    --year;
  }
  if (g.yearDigits < 3) year += 1900;
  if (g.bc) year = -year;
  if (month > 12) {
    // The months past a full year become days at 30.5 a month, rounded down, instead of
    // EncodeDate's exact carry: 14/5/2023 becomes day 35 of January 2024, which is 4 February.
    day += (month - 1) % 12 * 366 / 12;
    year += (month - 1) / 12;
    month = 1;
  }
  return EncodeDate(year, month, day, false);
}

bool IsCalendarDateText(const char* text, size_t length) {
  bool blank = true;
  for (size_t i = 0; i < length && blank; ++i) blank = IsBlankOrSeparator(text[i]);
  if (blank) return true;
  DateGroups g;
  if (!ReadDateGroups(text, length, &g)) return false;
  // Tested before FullYear, which would turn a year of 00 into 1900.
  if (g.month == 0 && g.day == 0 && g.year == 0) return true;
  const int64_t year = FullYear(g);
  return year >= 1 && g.month >= 1 && g.month <= 12 && g.day >= 1 && g.day <= DaysInMonth(g.month, year, g.bc);
}

// Looks at the form, not the values: 99/99/99 passes. The second separator must equal the first,
// and blanks may stand before a group but not before a separator. Reading stops after the third
// group.
bool IsValidDateLiteral(const char* text, size_t length) {
  auto at = [&](size_t k) { return k < length ? text[k] : '\0'; };
  size_t i = 0;
  while (IsBlankOrSeparator(at(i))) ++i;
  if (at(i) == '\0' || at(i) == '}') return true;
  i = 0;
  char separator = '\0';
  for (int g = 0; g < 3; ++g) {
    while (at(i) == ' ') ++i;
    if (!IsDigit(at(i))) return false;
    while (IsDigit(at(i))) ++i;
    if (g == 2) break;
    const char s = at(i);
    if (g == 0 ? !IsSeparator(s) : s != separator) return false;
    separator = s;
    ++i;
  }
  return true;
}
