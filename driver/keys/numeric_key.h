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

void LargestNumericKey(uint8_t out[kNumericKeyLength]);
void SmallestNumericKey(uint8_t out[kNumericKeyLength]);
