// Numbers as decimal digit strings for formatting and comparison, and the two text-to-number
// readings (long integer, float) of field conversion and VAL.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kFormatDecimals = 19;   // digits after the point when a float is formatted
constexpr int kCompareDecimals = 16;  // the numeric precision used by comparisons
constexpr size_t kMaxNumberDigits = 320;

// {digits without sign and leading zeros, point position, sign}. point is the number of digits
// before the decimal point; for a value below 1 it is minus the zeros between the point and the
// first significant digit (0.05: digits "5", point -1). A field's text keeps its own form: a
// point may stay among the digits and point counts the characters before it.
struct NumberDigits {
  char digits[kMaxNumberDigits + 1];
  uint16_t length;
  int32_t point;
  bool negative;
};

// The decimal text of an integer (0 gives "0", point 1).
void DigitsFromInteger(int32_t value, NumberDigits* out);
// A float taken to 18 significant digits, then rounded to `decimals` digits after the point,
// trailing zeros dropped (0 gives no digits, point 0). Infinities and NaNs give no digits and
// a point beyond every format.
void DigitsFromFloat(long double value, int decimals, NumberDigits* out);
// A numeric field's text: leading blanks and one leading minus removed, trailing blanks too.
void DigitsFromFieldText(const char* text, size_t width, NumberDigits* out);

// Optional blanks, an optional sign and decimal digits, stopping at the first other character;
// values beyond 32 bits are held at the nearest limit.
int32_t TextToLong(const char* text, size_t length);
// Optional blanks, then digits, point and exponent in decimal form only, stopping at the first
// character that does not fit; no digits give 0.
long double TextToFloat(const char* text, size_t length);
