// Converters of NUMERIC and FLOAT fields: right-aligned decimal text <-> a 16-bit integer or a
// double, with the engine's number services doing the digit work.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/binding.h"
#include "fields/field_bytes.h"
#include "fields/field_convert.h"

namespace {

Result FillStars(uint8_t* field, uint16_t width) {
  FillBytes(field, '*', width);
  return ErrValueDoesNotFit;
}

bool AllZeroDigits(const char* digits) {
  for (; *digits; ++digits)
    if (*digits != '0') return false;
  return true;
}

// Fixed form: the integer part ("0" when the point lies before the first digit), then, with
// decimals, the point and the digits after it, right-aligned. `digits` holds the digits of the
// value rounded to `decimals` places and `point` the position of the decimal point in them.
// False when the text does not fit the width.
bool PutFixed(uint8_t* field, uint16_t width, const char* digits, int point, bool negative, int decimals) {
  const int count = static_cast<int>(std::strlen(digits));
  auto digitAt = [&](int i) { return i >= 0 && i < count ? digits[i] : '0'; };
  // A value that rounds to zero carries no sign.
  if (AllZeroDigits(digits)) negative = false;
  const int intLength = point < 1 ? 1 : point;
  const int length = (negative ? 1 : 0) + intLength + (decimals > 0 ? 1 + decimals : 0);
  if (length > width) return false;
  FillBytes(field, ' ', width - length);
  uint8_t* out = field + (width - length);
  if (negative) *out++ = '-';
  if (point < 1) {
    *out++ = '0';
  } else {
    for (int i = 0; i < point; ++i) *out++ = digitAt(i);
  }
  if (decimals > 0) {
    *out++ = '.';
    const int zeros = point < 0 ? std::min(-point, decimals) : 0;
    for (int i = 0; i < zeros; ++i) *out++ = '0';
    const int first = std::max(point, 0);
    for (int i = 0; i < decimals - zeros; ++i) *out++ = digitAt(first + i);
  }
  return true;
}

// Exponent form " .dddE+xx": as many significant digits as the width leaves beside the
// exponent, whose own length depends on the rounding, so the two are settled together. Rounding
// to fewer digits can carry into a shorter exponent and back; after two rounds any exponent that
// is not longer than the one the digit count was made for is taken (the text is then
// right-aligned with a leading blank).
Result PutExponent(double value, uint8_t* field, uint16_t width, int point) {
  int exponent = point;
  for (int round = 0; round < 8; ++round) {
    char text[16];
    const int textLength = std::snprintf(text, sizeof text, "%d", std::abs(exponent));
    const int count = width - textLength - 4;
    if (count < 1) return FillStars(field, width);
    int16_t newPoint = 0;
    int16_t sign = 0;
    const char* digits = EngineFloatToDigitsE(value, static_cast<int16_t>(count), &newPoint, &sign);
    if (!digits) return binding::LastError();
    char newText[16];
    const int newLength = std::snprintf(newText, sizeof newText, "%d", std::abs(newPoint));
    if (std::abs(newPoint) == std::abs(exponent) || (round >= 2 && newLength <= textLength)) {
      const int length = 4 + count + newLength;
      FillBytes(field, ' ', width - length);
      uint8_t* out = field + (width - length);
      *out++ = sign ? '-' : ' ';
      *out++ = '.';
      const int have = static_cast<int>(std::strlen(digits));
      for (int i = 0; i < count; ++i) *out++ = i < have ? digits[i] : '0';
      *out++ = 'E';
      *out++ = newPoint < 0 ? '-' : '+';
      std::memcpy(out, newText, newLength);
      return ResultOk;
    }
    exponent = newPoint;
  }
  return FillStars(field, width);
}

Result FormatNumber(double value, uint8_t* field, uint16_t width, uint16_t decimalCount) {
  if (!std::isfinite(value)) return FillStars(field, width);
  // Decimals come from the file; more than the width can never be shown.
  int decimals = std::min<int>(decimalCount, width);
  if (value == 0) {
    const int room = width - 1;
    if (room <= 1)
      decimals = 0;
    else if (room - 1 < decimals)
      decimals = room - 1;
    return PutFixed(field, width, "0", 1, false, decimals) ? Result{ResultOk} : FillStars(field, width);
  }
  for (;;) {
    int16_t point = 0;
    int16_t sign = 0;
    const char* digits = EngineFloatToDigits(value, static_cast<int16_t>(decimals), &point, &sign);
    if (!digits) return binding::LastError();
    if (decimals == 0) {
      if ((sign ? 1 : 0) + point > width || !PutFixed(field, width, digits, point, sign != 0, 0))
        return PutExponent(value, field, width, point);
      return ResultOk;
    }
    if (digits[0] == '0' || digits[0] == '\0') {
      // Not zero, yet zero at these decimals: only the exponent form shows it.
      if (!EngineFloatToDigits(value, 308, &point, &sign)) return binding::LastError();
      return PutExponent(value, field, width, point);
    }
    const int room = width - (std::max<int>(point, 1) + (sign ? 1 : 0));
    if (room < 0) return PutExponent(value, field, width, point);
    if (room <= 1) {
      decimals = 0;
      continue;
    }
    if (room - 1 < decimals) {
      decimals = room - 1;
      continue;
    }
    return PutFixed(field, width, digits, point, sign != 0, decimals) ? Result{ResultOk} : FillStars(field, width);
  }
}

}  // namespace

Result IntGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  int16_t number = 0;
  const bool blank = NumericBlank(field, width);
  if (!blank && value) {
    char text[kMaxFieldText + 1];
    number = static_cast<int16_t>(EngineStrToInt(FieldText(field, width, text)));
  }
  if (value) std::memcpy(value, &number, sizeof number);
  return blank ? ErrFieldBlank : ResultOk;
}

Result IntPut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  if (!value) {
    FillBytes(field, ' ', width);
    return ResultOk;
  }
  int16_t number;
  std::memcpy(&number, value, sizeof number);
  char text[16] = {};
  if (Result r = EngineIntToStr(number, text, 10)) return r;
  const size_t length = strnlen(text, sizeof text);
  if (length > width) return FillStars(field, width);
  FillBytes(field, ' ', width - length);
  CopyBytes(field + (width - length), text, length);
  return ResultOk;
}

Result FloatGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  double number = 0;
  const bool blank = NumericBlank(field, width);
  if (!blank && value) {
    char text[kMaxFieldText + 1];
    number = EngineStrToFloat(FieldText(field, width, text));
  }
  if (value) std::memcpy(value, &number, sizeof number);
  return blank ? ErrFieldBlank : ResultOk;
}

Result FloatPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals) {
  if (!value) {
    FillBytes(field, ' ', width);
    return ResultOk;
  }
  double number;
  std::memcpy(&number, value, sizeof number);
  return FormatNumber(number, field, width, decimals);
}
