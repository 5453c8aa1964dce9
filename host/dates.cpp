// Dates and times. A date is a day number in the proleptic Gregorian calendar, day 1 being
// 1 January of year 1 (0 is no date); a time is milliseconds since midnight. The engine's
// 8-byte date-time is a little-endian IEEE double: date x 86,400,000 + time.
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "services.h"
#include "settings.h"

namespace host {
namespace {

std::atomic<uint32_t> g_tickOffset{0};

constexpr int64_t kMsPerDay = 86'400'000;
// Days from 1 March of year 0 (the start of the computation's era) to 1 January of year 1.
constexpr int64_t kDayOneOffset = 306;
// The last year whose dates still fit a 32-bit day number.
constexpr int32_t kMaxYear = 5'879'611;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1 March of year 0, counting from 0 (Hinnant's algorithm, years from 0 upward).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = y / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe);
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  int64_t era = z / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool LocalNow(struct tm* out, long* nanoseconds) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (nanoseconds) *nanoseconds = ts.tv_nsec;
  return localtime_r(&ts.tv_sec, out) != nullptr;
}

}  // namespace

int32_t EngineEncodeDate(uint16_t month, uint16_t day, int32_t year) {
  if (year < 1 || year > kMaxYear || month < 1 || month > 12) return 0;
  if (day < 1 || day > DaysInMonth(year, month)) return 0;
  int64_t n = DaysFromCivil(year, month, day) - kDayOneOffset + 1;
  return n > INT32_MAX ? 0 : static_cast<int32_t>(n);
}

Result EngineDecodeDate(int32_t date, uint16_t* month, uint16_t* day, int32_t* year) {
  if (date < 1) return ErrInvalidParameter;
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(date) - 1 + kDayOneOffset, &y, &m, &d);
  if (month) *month = static_cast<uint16_t>(m);
  if (day) *day = static_cast<uint16_t>(d);
  if (year) *year = static_cast<int32_t>(y);
  return 0;
}

uint32_t EngineEncodeTime(uint16_t hours, uint16_t minutes, uint16_t milliseconds) {
  return static_cast<uint32_t>(hours) * 3'600'000u + static_cast<uint32_t>(minutes) * 60'000u + milliseconds;
}

Result EngineComposeDateTime(int32_t date, uint32_t time, uint8_t* out8) {
  if (!out8) return ErrInvalidParameter;
  double stamp = static_cast<double>(date) * kMsPerDay + time;
  std::memcpy(out8, &stamp, 8);
  return 0;
}

Result EngineGetDate(EngineDate* date) {
  struct tm t;
  if (!date || !LocalNow(&t, nullptr)) return ErrInvalidParameter;
  date->year = static_cast<uint16_t>(t.tm_year + 1900);
  date->day = static_cast<uint16_t>(t.tm_mday);
  date->month = static_cast<uint16_t>(t.tm_mon + 1);
  return 0;
}

Result EngineGetTime(uint16_t* hours, uint16_t* minutes, uint16_t* milliseconds) {
  struct tm t;
  long ns = 0;
  if (!LocalNow(&t, &ns)) return ErrInvalidParameter;
  if (hours) *hours = static_cast<uint16_t>(t.tm_hour);
  if (minutes) *minutes = static_cast<uint16_t>(t.tm_min);
  // Within the minute; a leap second counts as the minute's last.
  int seconds = t.tm_sec > 59 ? 59 : t.tm_sec;
  if (milliseconds) *milliseconds = static_cast<uint16_t>(seconds * 1000 + ns / 1'000'000);
  return 0;
}

uint32_t EngineTickCount() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
  return static_cast<uint32_t>(ms + g_tickOffset.load());
}

void AdvanceTickCount(uint32_t ms) { g_tickOffset += ms; }

}  // namespace host
