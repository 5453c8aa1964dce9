/*
 * Turns numbers into decimal digits with a separate point position, and texts into numbers. For
 * integers and floats the value is 0.digits times 10 to the power of point, so 12.5 is "125" with
 * point 2; the text of a field is kept as it stands instead. The two TextTo functions read a
 * leading number and ignore what follows it.
 */
#include "expr/number_digits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Significant digits an extended float delivers: one place beyond them is noise of the binary
// form (99.95 would read 99.94999...), so the digits are rounded to this many first.
constexpr int kSignificantDigits = 18;
// The point given to infinities and NaN. With no digits stored, it tells them from zero, whose
// point is 0.
constexpr int32_t kBeyondEveryFormat = 4933;

void SetDigits(NumberDigits* out, const char* digits, size_t n) {
  if (n > kMaxNumberDigits) n = kMaxNumberDigits;
  std::memcpy(out->digits, digits, n);
  out->digits[n] = '\0';
  out->length = static_cast<uint16_t>(n);
}

void DropTrailingZeros(NumberDigits* out) {
  while (out->length > 0 && out->digits[out->length - 1] == '0') out->digits[--out->length] = '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void DigitsFromInteger(int32_t value, NumberDigits* out) {
  char text[16];
  // Widened first, because the magnitude of INT32_MIN does not fit 32 bits.
  const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(magnitude));
  SetDigits(out, text, static_cast<size_t>(n));
  out->point = n;
  out->negative = value < 0;
}

void DigitsFromFloat(long double value, int decimals, NumberDigits* out) {
  out->negative = false;
  SetDigits(out, "", 0);
  out->point = 0;
  if (!std::isfinite(value)) {
    out->point = kBeyondEveryFormat;
    return;
  }
  if (value == 0) return;
  if (decimals < 0) decimals = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kSignificantDigits - 1, std::fabs(value));
  const char* e = std::strchr(text, 'e');
  char digits[kSignificantDigits + 2];
  int n = 0;
  for (const char* p = text; p < e; ++p) {
    if (IsDigit(*p)) digits[n++] = *p;
  }
  // The printed form has one digit before its point, the result none, hence the 1: 12.5 prints
  // with exponent 1 and gets point 2.
  int32_t point = std::atoi(e + 1) + 1;
  // Round to `decimals` places after the point: keep = the digits left of that place.
  const int64_t keep = int64_t{point} + decimals;
  // The result was set to an unsigned zero at the start, so -0.004 at two places does not become a
  // negative zero.
  if (keep < 0 || (keep == 0 && digits[0] < '5')) return;  // rounds to zero
  if (keep < n) {
    const bool up = digits[keep] >= '5';
    n = static_cast<int>(keep);
    if (up) {
      int i = n - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // The kept digits were all nines, or none was kept, so a 1 goes in front and the point
        // moves. 9.996 at two places gives 1000 with point 2, which is 10; 0.005 gives 1 with
        // point -1, which is 0.01.
        std::memmove(digits + 1, digits, static_cast<size_t>(n));
        digits[0] = '1';
        ++n;
        ++point;
      }
    }
  }
  out->negative = value < 0;
  SetDigits(out, digits, static_cast<size_t>(n));
  out->point = point;
  DropTrailingZeros(out);
}

void DigitsFromFieldText(const char* text, size_t width, NumberDigits* out) {
  size_t i = 0;
  while (i < width && text[i] == ' ') ++i;
  out->negative = i < width && text[i] == '-';
  if (out->negative) ++i;
  size_t end = width;
  while (end > i && text[end - 1] == ' ') --end;
  SetDigits(out, text + i, end - i);
  // The point character stays among the digits here: "-12.50" gives "12.50" with point 2.
  const char* dot = static_cast<const char*>(std::memchr(out->digits, '.', out->length));
  out->point = dot ? static_cast<int32_t>(dot - out->digits) : out->length;
}

int32_t TextToLong(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // One above INT32_MAX is let through so that -2147483648 comes out exactly; a positive value
    // is cut back below.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

long double TextToFloat(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  const size_t start = i;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  for (; i < length && IsDigit(text[i]); ++i) ++mantissaDigits;
  if (i < length && text[i] == '.') {
    ++i;
    for (; i < length && IsDigit(text[i]); ++i) ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    // An exponent mark without digits is left out, so "1E+" reads as 1.
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  const std::string number(text + start, i - start);
  return std::strtold(number.c_str(), nullptr);
}
