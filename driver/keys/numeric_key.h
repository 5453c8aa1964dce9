// The 12-byte decimal key of numeric index tags: a 16-bit word (bits 0-9 the decimal exponent
// + 308, bits 10-14 the significant digit count, bit 15 the sign) and 20 packed BCD digits,
// the value being +-0.D1 D2 ... x 10^e. Zero, and a text that is no number, is 34 01 00 ... 00.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/index_keys.h"

// Encodes a decimal text (blanks, a sign, digits, a point, an exponent part). countTrailingZeros
// counts every digit after the leading zeros in the digit count (the expression engine's keys)
// rather than up to the last non-zero one (field keys); the comparison ignores the count. An
// exponent beyond the key's range gives the largest or smallest key, one below it zero.
void EncodeNumericKey(const char* text, size_t length, bool countTrailingZeros, uint8_t out[kNumericKeyLength]);

// -1, 0 or 1 for a against b.
int CompareNumericKeys(const uint8_t* a, const uint8_t* b);

// The value of a key as decimal text: plain for exponents of -20 to 20 ("-123.45", "0.00123",
// "0"), else with an exponent part ("1.5E+100"); at most 32 characters and a NUL. The digits
// after the last non-zero one are left out, whatever the digit count says.
void NumericKeyText(const uint8_t key[kNumericKeyLength], char* out, size_t size);

void LargestNumericKey(uint8_t out[kNumericKeyLength]);
void SmallestNumericKey(uint8_t out[kNumericKeyLength]);
