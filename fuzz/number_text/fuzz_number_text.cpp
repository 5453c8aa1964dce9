// The texts that numeric and date fields hold, read as numbers, decimal keys and dates, and
// formatted back. The first two bytes choose a width and decimals for the layout; the rest is
// the text. Besides crashes it checks that the decimal key order is antisymmetric and that
// every layout fits its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "expr/julian_date.h"
#include "expr/number_digits.h"
#include "expr/number_format.h"
#include "keys/numeric_key.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 40, decimals = data[1] % 40;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;

  uint8_t a[kNumericKeyLength], b[kNumericKeyLength];
  EncodeNumericKey(text, length, false, a);
  EncodeNumericKey(text, length, true, b);
  Check(CompareNumericKeys(a, b) == 0);
  Check(CompareNumericKeys(a, a) == 0);
  const size_t half = length / 2;
  EncodeNumericKey(text, half, false, b);
  Check(CompareNumericKeys(a, b) == -CompareNumericKeys(b, a));

  NumberDigits digits;
  DigitsFromFieldText(text, length, &digits);
  FormattedNumber formatted;
  FormatNumber(digits, width, decimals, &formatted);
  Check(formatted.length <= kMaxNumberWidth + 1 && formatted.text[formatted.length] == 0);
  DigitsFromFloat(TextToFloat(text, length), kFormatDecimals, &digits);
  FormatNumber(digits, width, decimals, &formatted);
  Check(formatted.length <= kMaxNumberWidth + 1);
  DigitsFromInteger(TextToLong(text, length), &digits);
  FormatNumber(digits, width, decimals, &formatted);

  const JulianDay date = DateFromText(text, length);
  char display[11], stored[8];
  Check(DateToDisplayText(date, display) <= sizeof display);
  DateToStoredText(date, stored);
  if (length >= 8) DateToStoredText(DateFromStoredText(text), stored);
  IsValidDateLiteral(text, length);
  return 0;
}
