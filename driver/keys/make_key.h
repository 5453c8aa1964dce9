// Index keys from the result of an evaluation: the 12-byte decimal key or the 8-byte double
// for numbers, T or F for logicals, the day number as a double for dates (1E+100 for the blank
// date), the text blank-padded to the key length for strings and character fields. No NUL is
// written beyond the key.
#pragma once
#include <cstdint>

#include "abi/index_keys.h"
#include "expr/expr_value.h"

// false when the result cannot be a key (a memo field, a cell without a class) or the key
// length does not fit its form (12 or 8 for numbers, 8 for dates, at least 1 otherwise).
// Field references read their text from record (recordLength bytes).
bool MakeKey(const uint8_t* record, uint16_t recordLength, const ExprValue& result, uint8_t* key, uint16_t keyLength,
             bool numbersAsBcd);

// A record filter's answer: the first byte of the result's key form is T.
bool ConditionHolds(const uint8_t* record, uint16_t recordLength, const ExprValue& result);

// The little-endian bytes of an IEEE double.
void PutDoubleKey(double value, uint8_t* out);
double DoubleKeyOf(const uint8_t* key);
