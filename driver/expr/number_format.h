// The STR layout of a number: right-aligned fixed form with rounding, an exponent form for
// values too large or too small for the width, asterisks when nothing fits.
#pragma once
#include <cstdint>

#include "expr/number_digits.h"

constexpr int kMaxNumberWidth = 255;

struct FormattedNumber {
  char text[kMaxNumberWidth + 2];  // a rounding carry may need one place beyond the width
  uint16_t length;
  bool overflow;  // asterisks, or digits dropped
};

// width 0 (or less) asks for the default width; widths and decimals are held to 255. The text
// is NUL-terminated.
void FormatNumber(const NumberDigits& number, int width, int decimals, FormattedNumber* out);
