/*
 * Lays out a digit string as fixed text, or as a mantissa with an exponent when the point lies too
 * far out for the width or the decimals. FormatNumber settles the layout first and then draws from
 * one DigitSource, whose position is shared state: integer digits, decimals and the digit that
 * decides rounding must be taken in that order. ExponentForm takes over the same source but cuts
 * surplus digits instead of rounding.
 */
#include "expr/number_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Hands out the digits of a digit string in order, skipping a point inside a field's text.
class DigitSource {
 public:
  DigitSource(const char* digits, size_t length) : digits_(digits), length_(length) {}
  bool Next(char* c) {
    while (pos_ < length_ && digits_[pos_] == '.') ++pos_;
    if (pos_ >= length_) return false;
    *c = digits_[pos_++];
    return true;
  }
  bool RestHasNonZero() {
    char c;
    while (Next(&c)) {
      if (c != '0') return true;
    }
    return false;
  }

 private:
  const char* digits_;
  size_t length_;
  size_t pos_ = 0;
};

void Fill(FormattedNumber* out, char c, int count) {
  std::memset(out->text, c, static_cast<size_t>(count));
  out->text[count] = '\0';
  out->length = static_cast<uint16_t>(count);
}

int DecimalDigits(int32_t h) {
  int n = 1;
  while (h >= 10) {
    h /= 10;
    ++n;
  }
  return n;
}

// Sign, point, E and exponent sign cost four places, the exponent its own digits, and the mantissa
// gets the rest. In width 12, digits 12345 with point 25 leave 12 - 4 - 2 = 6 mantissa digits and
// give a blank followed by .123450E+25.
void ExponentForm(DigitSource& source, int32_t point, bool negative, int width, bool noWidth, FormattedNumber* out) {
  const int32_t h = point < 0 ? -point : point;
  const int expDigits = DecimalDigits(h);
  if (h > 4932 || (!noWidth && width < std::max(7, 5 + expDigits))) {
    Fill(out, '*', noWidth ? 13 : width);
    out->overflow = true;
    return;
  }
  const int k = noWidth ? (expDigits <= 2 ? 14 : 16 - expDigits) : width - 4 - expDigits;
  int n = 0;
  out->text[n++] = negative ? '-' : ' ';
  out->text[n++] = '.';
  for (int i = 0; i < k; ++i) {
    char c;
    out->text[n++] = source.Next(&c) ? c : '0';
  }
  out->overflow = source.RestHasNonZero();
  n += std::snprintf(out->text + n, sizeof out->text - static_cast<size_t>(n), "E%c%d", point > 0 ? '+' : '-', h);
  out->length = static_cast<uint16_t>(n);
}

}  // namespace

void FormatNumber(const NumberDigits& number, int width, int decimals, FormattedNumber* out) {
  out->overflow = false;
  DigitSource source(number.digits, number.length);
  int32_t point = number.point;
  bool negative = number.negative;
  if (point < -10) {  // the value is 0
    source = DigitSource("", 0);
    point = 0;
    negative = false;
  }
  const int n = std::clamp(decimals, 0, kMaxNumberWidth);
  const bool noWidth = width <= 0;
  int w = noWidth ? std::max<int32_t>(point, 10) + (n > 0 ? n + 1 : 0) : width;
  w = std::min(w, kMaxNumberWidth);

  // A value below 0.1 cannot round up to 1, so the lone zero is written without looking at the
  // digits.
  if (point < 0 && n == 0) {
    Fill(out, ' ', w);
    out->text[w - 1] = '0';
    return;
  }
  if (point > 20 || point > w || point < -n) {
    ExponentForm(source, point, negative, w, noWidth, out);
    return;
  }

  const int intDigits = std::max<int32_t>(point, 0);
  const int intNeed = intDigits + (negative ? 1 : 0);
  int shownDecimals = n;
  if (intNeed > w - (n + 1)) {
    if (intNeed > w) {
      Fill(out, '*', w);
      out->overflow = true;
      return;
    }
    // Decimals give way to the integer part: 123.45 in width 5 with 2 decimals would need 6
    // places, so one decimal is left and the result is 123.5.
    shownDecimals = std::max(0, w - 1 - intNeed);
  }
  const int bodyLength = intDigits + (shownDecimals > 0 ? shownDecimals + 1 : 0);
  // The zero before the point is optional: 0.5 with one decimal becomes 0.5 in width 3 but .5 in
  // width 2.
  const bool zeroDigit = point <= 0 && bodyLength + (negative ? 1 : 0) < w;

  // body[0] is the extra leading place that takes a rounding carry. The layout above keeps the
  // body within the width plus that place; put() holds it to its array all the same.
  char body[kMaxNumberWidth + 2];
  int len = 0;
  auto put = [&](char ch) {
    if (len < static_cast<int>(sizeof body)) body[len++] = ch;
  };
  put('0');
  char c;
  for (int i = 0; i < intDigits; ++i) put(source.Next(&c) ? c : '0');
  if (zeroDigit) put('0');
  bool filledFromDigits = false;
  if (shownDecimals > 0) {
    put('.');
    for (int i = 0; i < shownDecimals; ++i) {
      if (i < -point) {
        put('0');
      } else if (source.Next(&c)) {
        put(c);
        filledFromDigits = true;
      } else {
        put('0');
      }
    }
  }
  // The first digit not yet drawn decides alone. For 99.96 with one decimal the body is 099.9, and
  // the 6 carries through all three nines, passing over the point, to give 100.0.
  if (source.Next(&c) && c >= '5' && c <= '9') {
    for (int i = len - 1; i >= 0; --i) {
      if (body[i] == '.') continue;
      if (body[i] != '9') {
        ++body[i];
        break;
      }
      body[i] = '0';
    }
  }
  bool allZero = true;
  for (int i = 0; i < len; ++i) allZero = allZero && (body[i] == '0' || body[i] == '.');
  // For -0.001 with 2 decimals the zeros shown come from the point position and not from the
  // digits, so the minus is dropped and 0.00 is written.
  const bool sign = negative && !(allZero && !filledFromDigits);

  char text[kMaxNumberWidth + 3];
  int t = 0;
  if (sign) text[t++] = '-';
  const int from = body[0] == '0' ? 1 : 0;
  for (int i = from; i < len; ++i) text[t++] = body[i];
  const int pad = std::max(0, w - t);
  std::memset(out->text, ' ', static_cast<size_t>(pad));
  std::memcpy(out->text + pad, text, static_cast<size_t>(t));
  out->length = static_cast<uint16_t>(pad + t);
  out->text[out->length] = '\0';
}
