#include "expr/number_digits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxFixedDigits = 100;   // fixed notation up to this many digits, else exponent form
constexpr int kExponentDigits = 40;    // significant digits kept for values too large for that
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
  out->negative = value < 0;
  const long double magnitude = std::fabs(value);
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxFixedDigits / 2) decimals = kMaxFixedDigits / 2;
  char text[kMaxFixedDigits + 64];
  const int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  if (exponent + 1 + decimals > kMaxFixedDigits) {
    std::snprintf(text, sizeof text, "%.*Le", kExponentDigits - 1, magnitude);
    const char* e = std::strchr(text, 'e');
    char digits[kExponentDigits + 1];
    size_t n = 0;
    for (const char* p = text; p < e; ++p) {
      if (IsDigit(*p)) digits[n++] = *p;
    }
    SetDigits(out, digits, n);
    out->point = std::atoi(e + 1) + 1;
    DropTrailingZeros(out);
    return;
  }
  std::snprintf(text, sizeof text, "%.*Lf", decimals, magnitude);
  const char* dot = std::strchr(text, '.');
  const size_t intLength = dot ? static_cast<size_t>(dot - text) : std::strlen(text);
  const char* fraction = dot ? dot + 1 : text + intLength;
  size_t lead = 0;
  while (lead < intLength && text[lead] == '0') ++lead;
  char digits[sizeof text];
  size_t n = 0;
  if (lead < intLength) {
    for (size_t i = lead; i < intLength; ++i) digits[n++] = text[i];
    for (const char* p = fraction; *p; ++p) digits[n++] = *p;
    out->point = static_cast<int32_t>(intLength - lead);
  } else {
    size_t zeros = 0;
    while (fraction[zeros] == '0') ++zeros;
    if (fraction[zeros] == '\0') return;  // rounded to zero
    for (const char* p = fraction + zeros; *p; ++p) digits[n++] = *p;
    out->point = -static_cast<int32_t>(zeros);
  }
  SetDigits(out, digits, n);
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
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  const std::string number(text + start, i - start);
  return std::strtold(number.c_str(), nullptr);
}
