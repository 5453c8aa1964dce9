/*
 * Turns decimal text into a 12-byte sortable key and back, and orders two keys without decoding
 * them. EncodeNumericKey scans the text once, collecting digits and a decimal exponent, then packs
 * both behind a little-endian header word. The digits go high nibble first, so CompareNumericKeys
 * can settle keys of equal sign and exponent with memcmp. NumericKeyText unpacks the same layout,
 * and the largest and smallest keys serve as the encoder's overflow results.
 */
#include "keys/numeric_key.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kBias = 308;
constexpr int kMaxExponent = 308;
constexpr int kMaxDigits = 20;
constexpr uint16_t kSignBit = 0x8000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint16_t WordOf(const uint8_t* key) { return static_cast<uint16_t>(key[0] | key[1] << 8); }

void PutWord(uint8_t* key, uint16_t w) {
  key[0] = static_cast<uint8_t>(w);
  key[1] = static_cast<uint8_t>(w >> 8);
}

void Zero(uint8_t* out) {
  std::memset(out, 0, kNumericKeyLength);
  PutWord(out, kBias);
}

int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

}  // namespace

// The text "-123.45" gives the digits 12345, exponent 3 and 5 significant digits, so the word is
// 311 | 5 << 10 | 0x8000 = 0x9537 and the key begins 37 95 12 34 50.
void EncodeNumericKey(const char* text, size_t length, bool countTrailingZeros, uint8_t out[kNumericKeyLength]) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int digits[kMaxDigits] = {};
  int packed = 0, significant = 0;
  int64_t exponent = 0;
  bool started = false, afterPoint = false, any = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '.' && !afterPoint) {
      afterPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any = true;
    if (!started && c == '0') {
      // Zeros between the point and the first other digit lower the exponent: 0.00123 is stored as
      // 0.123 x 10^-2.
      if (afterPoint) --exponent;
      continue;
    }
    started = true;
    if (!afterPoint) ++exponent;
    // Digits after the twentieth are dropped without rounding, but those before the point still
    // raise the exponent above.
    if (packed < kMaxDigits) {
      digits[packed++] = c - '0';
      // For "1200" the count is 2 without countTrailingZeros and 4 with it.
      if (c != '0' || countTrailingZeros) significant = packed;
    }
  }
  if (any && i < length && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    bool down = false;
    if (j < length && (text[j] == '+' || text[j] == '-')) down = text[j++] == '-';
    int64_t x = 0;
    for (; j < length && IsDigit(text[j]); ++j) {
      // The cap keeps x at 999999 or less, so a long exponent part cannot overflow.
      if (x < 100000) x = x * 10 + (text[j] - '0');
    }
    exponent += down ? -x : x;
  }
  if (!started) return Zero(out);
  if (exponent + kBias < 0) return Zero(out);
  if (exponent > kMaxExponent) return negative ? SmallestNumericKey(out) : LargestNumericKey(out);
  std::memset(out, 0, kNumericKeyLength);
  for (int d = 0; d < packed; ++d) out[2 + d / 2] |= static_cast<uint8_t>(d % 2 == 0 ? digits[d] << 4 : digits[d]);
  PutWord(out, static_cast<uint16_t>((exponent + kBias) | significant << 10 | (negative ? kSignBit : 0)));
}

int CompareNumericKeys(const uint8_t* a, const uint8_t* b) {
  const uint16_t wa = WordOf(a), wb = WordOf(b);
  const bool na = wa & kSignBit, nb = wb & kSignBit;
  // The mask keeps sign and exponent and leaves out the digit count, so 12 and 12.0 compare equal
  // however they were counted.
  if ((wa & 0x83FF) == (wb & 0x83FF)) {
    const int c = Sign(std::memcmp(a + 2, b + 2, 10));
    return na ? -c : c;
  }
  if (na != nb) return na ? -1 : 1;
  // Zero is stored with exponent word 308, which would rank it above 0.001 (306). A first digit
  // byte of 0 marks it and lowers its exponent to 0.
  const int ea = a[2] == 0 ? 0 : wa & 0x3FF, eb = b[2] == 0 ? 0 : wb & 0x3FF;
  const int c = Sign(ea - eb);
  return na ? -c : c;
}

void LargestNumericKey(uint8_t out[kNumericKeyLength]) {
  PutWord(out, static_cast<uint16_t>((kMaxExponent + kBias) | kMaxDigits << 10));
  std::memset(out + 2, 0x99, 10);
}

void SmallestNumericKey(uint8_t out[kNumericKeyLength]) {
  LargestNumericKey(out);
  PutWord(out, static_cast<uint16_t>(WordOf(out) | kSignBit));
}

void NumericKeyText(const uint8_t key[kNumericKeyLength], char* out, size_t size) {
  constexpr int kPlainLimit = 20;
  const uint16_t w = WordOf(key);
  char digits[kMaxDigits + 1] = {};
  int count = 0;
  for (int i = 0; i < kMaxDigits; ++i) {
    const int d = (key[2 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
    // A nibble above 9 is shown as 9, which keeps the text decimal.
    digits[i] = static_cast<char>('0' + (d > 9 ? 9 : d));
    if (d) count = i + 1;
  }
  char text[64];
  size_t n = 0;
  if (count == 0) {
    text[n++] = '0';
  } else {
    if (w & kSignBit) text[n++] = '-';
    const int e = static_cast<int>(w & 0x3FF) - kBias;
    if (e > kPlainLimit || e < -kPlainLimit) {
      text[n++] = digits[0];
      if (count > 1) {
        text[n++] = '.';
        for (int i = 1; i < count; ++i) text[n++] = digits[i];
      }
      // One digit stands before the point here and none in the key, hence e - 1.
      n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "E%+d", e - 1));
    } else if (e <= 0) {
      text[n++] = '0';
      text[n++] = '.';
      for (int i = 0; i < -e; ++i) text[n++] = '0';
      for (int i = 0; i < count; ++i) text[n++] = digits[i];
    } else {
      for (int i = 0; i < e; ++i) text[n++] = i < count ? digits[i] : '0';
      if (count > e) {
        text[n++] = '.';
        for (int i = e; i < count; ++i) text[n++] = digits[i];
      }
    }
  }
  text[n] = '\0';
  if (size == 0) return;
  std::snprintf(out, size, "%s", text);
}
