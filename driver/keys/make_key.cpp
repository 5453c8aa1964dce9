/*
 * Turns an expression's result into the bytes of an index key. For a field the result only refers
 * to a place in the record, so the text is fetched from there; computed values come from the
 * result itself. Numbers of either origin pass through text into NumberKey, which makes a decimal
 * or a double key, while dates become doubles and character values are padded with spaces.
 * ConditionHolds reuses the same conversion to judge a condition.
 */
#include "keys/make_key.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "expr/number_digits.h"
#include "keys/numeric_key.h"

namespace {

constexpr int kKeySignificantDigits = 16;

// The first `bytes` of a field's text, or null when the record does not hold them.
const char* FieldTextIn(const uint8_t* record, uint16_t recordLength, const FieldRef& ref, uint16_t bytes) {
  // The field must lie wholly within the record: offset 10 with 5 bytes needs a record length of
  // at least 15.
  if (!record || size_t{ref.offset} + bytes > recordLength) return nullptr;
  return reinterpret_cast<const char*>(record) + ref.offset;
}

bool NumberKey(const char* text, size_t length, uint8_t* key, uint16_t keyLength, bool bcd) {
  // Both encodings have a fixed size, so another key length is refused before anything is written.
  if (keyLength != (bcd ? kNumericKeyLength : kDoubleKeyLength)) return false;
  if (bcd) {
    EncodeNumericKey(text, length, true, key);
  } else {
    PutDoubleKey(static_cast<double>(TextToFloat(text, length)), key);
  }
  return true;
}

// Cuts longer text and pads shorter text: "AB" in a 4-byte key becomes "AB" and two spaces.
void TextKey(const char* text, size_t length, uint8_t* key, uint16_t keyLength) {
  std::memset(key, ' ', keyLength);
  std::memcpy(key, text, length < keyLength ? length : keyLength);
}

}  // namespace

void PutDoubleKey(double value, uint8_t* out) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // Shifting stores the lowest byte first whatever the machine's byte order; DoubleKeyOf reverses
  // it.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double DoubleKeyOf(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t{key[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

bool MakeKey(const uint8_t* record, uint16_t recordLength, const ExprValue& result, uint8_t* key, uint16_t keyLength,
             bool numbersAsBcd) {
  if (keyLength == 0) return false;
  switch (result.type) {
    case TagNumericField:
    case TagFloatField: {
      const FieldRef ref = FieldRefOf(result);
      const char* text = FieldTextIn(record, recordLength, ref, ref.width);
      // Text outside the record counts as empty and does not make the call fail.
      return NumberKey(text ? text : "", text ? ref.width : 0, key, keyLength, numbersAsBcd);
    }
    case TagInteger: {
      // The longest 32-bit value, -2147483648, takes 11 characters and a NUL.
      char text[16];
      const int n = std::snprintf(text, sizeof text, "%d", IntegerOf(result));
      return NumberKey(text, static_cast<size_t>(n), key, keyLength, numbersAsBcd);
    }
    case TagFloat: {
      char text[64];
      // One digit stands before the point, so a precision of 15 yields 16 significant digits.
      const int n = std::snprintf(text, sizeof text, "%.*Le", kKeySignificantDigits - 1, FloatOf(result));
      return NumberKey(text, static_cast<size_t>(n), key, keyLength, numbersAsBcd);
    }
    case TagLogicalField:
    case TagLogical: {
      bool value = LogicalOf(result);
      if (result.type == TagLogicalField) {
        const char* text = FieldTextIn(record, recordLength, FieldRefOf(result), 1);
        value = text && (*text == 'T' || *text == 't' || *text == 'Y' || *text == 'y');
      }
      std::memset(key, ' ', keyLength);
      key[0] = value ? 'T' : 'F';
      return true;
    }
    case TagDateField:
    case TagDate: {
      if (keyLength != kDoubleKeyLength) return false;
      JulianDay date = kBlankDate;
      if (result.type == TagDate) {
        date = DateOf(result);
      } else if (const char* text = FieldTextIn(record, recordLength, FieldRefOf(result), 8)) {
        date = DateFromStoredText(text);
      }
      // The blank date has a key value of its own, used also when the field's text is not within
      // the record.
      PutDoubleKey(date == kBlankDate ? kBlankDateKey : static_cast<double>(date), key);
      return true;
    }
    case TagCharField: {
      const FieldRef ref = FieldRefOf(result);
      const char* text = FieldTextIn(record, recordLength, ref, ref.width);
      TextKey(text ? text : "", text ? ref.width : 0, key, keyLength);
      return true;
    }
    case TagString: TextKey(StringTextOf(result), StringLengthOf(result), key, keyLength); return true;
    default: return false;
  }
}

// A one-byte key is enough to see the T of a true logical. Numbers and dates need longer keys, so
// MakeKey refuses them and the condition counts as false.
bool ConditionHolds(const uint8_t* record, uint16_t recordLength, const ExprValue& result) {
  uint8_t first = 0;
  return MakeKey(record, recordLength, result, &first, 1, false) && first == 'T';
}
