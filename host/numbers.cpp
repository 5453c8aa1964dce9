// Number conversions between texts and values.
//
// The digit services follow the fcvt/ecvt conventions: a text of digits without a point or
// sign, the position of the decimal point relative to its first digit (may be 0 or negative),
// and the sign apart. Rounding is half away from zero on the value's exact decimal expansion.
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services.h"

namespace host {
namespace {

// Decimal expansion of a finite, non-zero |v| to `significant` digits as printf rounds it, and
// p such that |v| = 0.d1d2d3... x 10^p.
struct Expansion {
  std::string digits;
  int point = 0;
};

constexpr int kExactDigits = 800;  // a double has at most 767 significant digits
constexpr int kShortDigits = 40;

Expansion Print(double v, int significant) {
  char buf[kExactDigits + 32];
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(v));
  Expansion e;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') e.digits.push_back(*p);
  e.point = std::atoi(p + 1) + 1;
  return e;
}

void StripZeros(Expansion& e) {
  while (e.digits.size() > 1 && e.digits.back() == '0') e.digits.pop_back();
}

// An expansion whose digits up to index countOf(point) are exact. A short print suffices unless
// every digit it has after that index is a zero: only then may its own rounding have carried
// into the digits kept, and the exact expansion is taken instead.
template <class CountOf>
Expansion Expand(double v, CountOf countOf) {
  Expansion e = Print(v, kShortDigits);
  long count = countOf(e.point);
  bool exact = count < 0 || (count + 1 < kShortDigits &&
                             e.digits.find_first_not_of('0', static_cast<size_t>(count) + 1) != std::string::npos);
  if (!exact) e = Print(v, kExactDigits);
  StripZeros(e);
  return e;
}

// Keeps the first `count` digits of e, rounded; count may be 0 or negative. An empty result
// means the value rounds to zero.
std::string Round(const Expansion& e, long count, int* point) {
  *point = e.point;
  if (count < 0) return {};
  std::string kept = e.digits.substr(0, static_cast<size_t>(std::min<long>(count, e.digits.size())));
  kept.resize(static_cast<size_t>(count), '0');
  bool up = static_cast<size_t>(count) < e.digits.size() && e.digits[static_cast<size_t>(count)] >= '5';
  if (!up) return kept.find_first_not_of('0') == std::string::npos ? std::string{} : kept;
  long i = count - 1;
  for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i) kept[static_cast<size_t>(i)] = '0';
  if (i >= 0) {
    ++kept[static_cast<size_t>(i)];
  } else {
    kept.insert(kept.begin(), '1');
    ++*point;
  }
  return kept;
}

// Room for 309 integer digits and the most decimals the callers ask for.
constexpr int kMaxDecimals = 400;
constexpr int kMaxSignificant = 780;
thread_local char t_digits[1024];

const char* Deliver(const std::string& text) {
  size_t n = std::min(text.size(), sizeof t_digits - 1);
  std::memcpy(t_digits, text.data(), n);
  t_digits[n] = 0;
  return t_digits;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return c;
}

}  // namespace

double EngineStrToFloat(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // Only the plain decimal form: sign, digits, point, digits, exponent. Whatever follows is
  // ignored, and words such as "inf" or hexadecimal forms are not numbers here.
  std::string number;
  if (*p == '-' || *p == '+') number.push_back(*p++);
  size_t mantissa = 0;
  while (*p >= '0' && *p <= '9') number.push_back(*p++), ++mantissa;
  if (*p == '.') {
    number.push_back(*p++);
    while (*p >= '0' && *p <= '9') number.push_back(*p++), ++mantissa;
  }
  if (!mantissa) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '-' || *q == '+') ++q;
    if (*q >= '0' && *q <= '9') {
      number.append(p, static_cast<size_t>(q - p));
      while (*q >= '0' && *q <= '9') number.push_back(*q++);
    }
  }
  return strtod_l(number.c_str(), nullptr, CLocale());
}

const char* EngineFloatToDigits(double value, int16_t digits, int16_t* point, int16_t* sign) {
  int n = std::clamp<int>(digits, 0, kMaxDecimals);
  if (sign) *sign = std::signbit(value) ? 1 : 0;
  if (!std::isfinite(value)) {
    if (point) *point = 0;
    return Deliver(std::isnan(value) ? "nan" : "inf");
  }
  int p = 1;
  std::string text;
  if (value != 0) {
    Expansion e = Expand(value, [n](int point) { return static_cast<long>(point) + n; });
    text = Round(e, static_cast<long>(e.point) + n, &p);
  }
  // Zero, or a value that rounds to zero: a point after the first of n + 1 zeros, so that the
  // text starts with '0' and still holds point + n digits.
  if (text.empty()) {
    p = 1;
    text.assign(static_cast<size_t>(n) + 1, '0');
  }
  if (point) *point = static_cast<int16_t>(p);
  return Deliver(text);
}

const char* EngineFloatToDigitsE(double value, int16_t digits, int16_t* point, int16_t* sign) {
  int c = std::clamp<int>(digits, 1, kMaxSignificant);
  if (sign) *sign = std::signbit(value) ? 1 : 0;
  if (!std::isfinite(value)) {
    if (point) *point = 0;
    return Deliver(std::isnan(value) ? "nan" : "inf");
  }
  int p = 0;
  std::string text;
  if (value == 0) {
    text.assign(static_cast<size_t>(c), '0');
  } else {
    text = Round(Expand(value, [c](int) { return static_cast<long>(c); }), c, &p);
    text.resize(static_cast<size_t>(c));  // a carry into a new first digit leaves one too many
  }
  if (point) *point = static_cast<int16_t>(p);
  return Deliver(text);
}

namespace {

Result ToText(int32_t value, char* buf, uint16_t radix) {
  if (!buf) return ErrInvalidParameter;
  if (radix < 2 || radix > 36) return ErrInvalidParameter;
  char tmp[40];
  size_t n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    uint32_t d = magnitude % radix;
    tmp[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    magnitude /= radix;
  } while (magnitude);
  char* out = buf;
  if (value < 0) *out++ = '-';
  while (n) *out++ = tmp[--n];
  *out = 0;
  return 0;
}

}  // namespace

Result EngineIntToStr(int32_t value, char* buf, uint16_t radix) { return ToText(value, buf, radix); }

Result EngineLongToStr(int32_t value, char* buf, uint16_t radix) { return ToText(value, buf, radix); }

int32_t EngineStrToInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = *p == '-';
  if (negative) ++p;
  // Saturates rather than wrapping, so that a huge number never turns into a small one.
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX + int64_t{1}) v = INT32_MAX + int64_t{1};
  }
  if (negative) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace host
