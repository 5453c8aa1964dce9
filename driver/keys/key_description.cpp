/*
 * Maps the type of an expression's result to the type and length of its index key.
 */
#include "keys/key_description.h"

// The outputs are written only when the answer is true. Field results take their length from the
// field's width, computed ones from the value's type: without decimal keys, a numeric field of
// width 10 gives a text key of 10 bytes, a computed number an 8-byte double.
bool DescribeResult(const ExprValue& result, bool numbersAsBcd, uint16_t* keyType, uint16_t* keyLength) {
  switch (result.type) {
    case TagNumericField:
    case TagFloatField:
      *keyType = numbersAsBcd ? kKeyBcd : kKeyNumericText;
      *keyLength = numbersAsBcd ? kNumericKeyLength : FieldRefOf(result).width;
      return true;
    case TagLogicalField:
      *keyType = kKeyLogical;
      *keyLength = FieldRefOf(result).width;
      return true;
    case TagDateField:
      *keyType = kKeyDate;
      *keyLength = FieldRefOf(result).width;
      return true;
    case TagCharField:
      *keyType = kKeyCharacter;
      *keyLength = FieldRefOf(result).width;
      return true;
    case TagInteger:
    case TagFloat:
      *keyType = numbersAsBcd ? kKeyBcd : kKeyDouble;
      *keyLength = numbersAsBcd ? kNumericKeyLength : 8;
      return true;
    case TagLogical:
      *keyType = kKeyLogical;
      *keyLength = 1;
      return true;
    case TagDate:
      *keyType = kKeyDate;
      *keyLength = 8;
      return true;
    case TagString:
      *keyType = kKeyCharacter;
      *keyLength = StringLengthOf(result);
      return true;
    default: return false;
  }
}
