/*
 * Pins down the packed decimal key format, its ordering and its conversion back to text. A key
 * begins with a little-endian word: the exponent plus 308 in the low ten bits, the digit count in
 * the next five and the sign in the top bit. The digits follow two to a byte and are read as a
 * fraction, with the first digit right after the point.
 */
#include "keys/numeric_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Key(const char* text, bool countTrailingZeros = false) {
  std::vector<uint8_t> key(kNumericKeyLength);
  EncodeNumericKey(text, std::strlen(text), countTrailingZeros, key.data());
  return key;
}

uint16_t Word(const std::vector<uint8_t>& k) { return static_cast<uint16_t>(k[0] | k[1] << 8); }

std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> key(kNumericKeyLength, 0);
  size_t i = 0;
  for (int x : b) key[i++] = static_cast<uint8_t>(x);
  return key;
}

TEST(NumericKey, Encodings) {
  // The word 0x1537 is 5 << 10 plus 311: five digits and exponent 311 - 308 = 3, so 0.12345 times
  // 10^3.
  EXPECT_EQ(Key("123.45"), Bytes({0x37, 0x15, 0x12, 0x34, 0x50}));
  // Zeros after the point are not stored but lower the exponent: 0x132 is 306, so 0.123 times
  // 10^-2.
  EXPECT_EQ(Key("0.00123"), Bytes({0x32, 0x0D, 0x12, 0x30}));
  EXPECT_EQ(Key("-5"), Bytes({0x35, 0x85, 0x50}));
  EXPECT_EQ(Key("   -5"), Key("-5"));
  EXPECT_EQ(Key("+5"), Key("5"));
  EXPECT_EQ(Key("0005.000"), Key("5"));
  EXPECT_EQ(Key("1.5E3"), Key("1500"));
  EXPECT_EQ(Key("25e-1"), Key("2.5"));
}

TEST(NumericKey, ZeroAndTextsThatAreNoNumber) {
  // Zero has no digits and exponent 0, hence the word 0x0134. A negative zero loses its sign, and
  // text without a number gives the same key.
  const std::vector<uint8_t> zero = Bytes({0x34, 0x01});
  for (const char* text : {"0", "  ", "", "-0", "0.000", "abc", "-", ".", "E5"}) EXPECT_EQ(Key(text), zero) << text;
}

TEST(NumericKey, DigitCountWithAndWithoutTrailingZeros) {
  EXPECT_EQ(Word(Key("1.50")) >> 10 & 31, 2);
  EXPECT_EQ(Word(Key("1.50", true)) >> 10 & 31, 3);
  EXPECT_EQ(Word(Key("100")) >> 10 & 31, 1);
  // The digit counts differ, 2 against 3, but must not affect the order.
  EXPECT_EQ(CompareNumericKeys(Key("1.50").data(), Key("1.50", true).data()), 0);
  // At most 20 digits are kept.
  EXPECT_EQ(Word(Key("123456789012345678911234")) >> 10 & 31, 20);
  // The four digits after the twentieth are dropped but still count in the exponent, which stays
  // 24.
  EXPECT_EQ(Word(Key("123456789012345678911234")) & 0x3FF, 24 + 308);
}

TEST(NumericKey, ExponentsBeyondTheRangeAreHeld) {
  std::vector<uint8_t> largest(kNumericKeyLength), smallest(kNumericKeyLength);
  LargestNumericKey(largest.data());
  SmallestNumericKey(smallest.data());
  EXPECT_EQ(largest, Bytes({0x68, 0x52, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}));
  EXPECT_EQ(smallest, Bytes({0x68, 0xD2, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99}));
  EXPECT_EQ(Key("1E999"), largest);
  EXPECT_EQ(Key("-1E99999999999"), smallest);
  // Too small a magnitude becomes zero instead of being held at a limit.
  EXPECT_EQ(Key("1E-999"), Key("0"));
  // 308 is the highest exponent held: 1E307 is 0.1 times 10^308, so it still fits.
  EXPECT_EQ(Word(Key("1E307")) & 0x3FF, 308 + 308);
}

TEST(NumericKey, Order) {
  const char* ascending[] = {"-1E999", "-12345", "-5",  "-0.5", "-0.05", "0",      "0.001", "0.05", "0.5",
                             "0.51",   "1",      "1.5", "9.99", "10",    "123.45", "1E300", "1E999"};
  const size_t n = sizeof ascending / sizeof ascending[0];
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      const int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(CompareNumericKeys(Key(ascending[i]).data(), Key(ascending[j]).data()), expected)
          << ascending[i] << " vs " << ascending[j];
    }
  }
}

}  // namespace

TEST(NumericKey, ReadsBackAsDecimalText) {
  struct Case {
    const char* text;
    const char* read;
  };
  for (const Case& c : {Case{"123.45", "123.45"}, Case{"0.00123", "0.00123"}, Case{"-5", "-5"}, Case{"1500", "1500"},
                        Case{"", "0"}, Case{"-0.5", "-0.5"}, Case{"12345678901234567890", "12345678901234567890"},
                        Case{"1.5E100", "1.5E+100"}, Case{"-2E-50", "-2E-50"}, Case{"100.10", "100.1"}}) {
    // Trailing zeros are counted in these keys, yet "100.10" reads back as "100.1".
    const std::vector<uint8_t> key = Key(c.text, true);
    char text[40];
    NumericKeyText(key.data(), text, sizeof text);
    EXPECT_STREQ(text, c.read) << c.text;
  }
  std::vector<uint8_t> largest(kNumericKeyLength);
  LargestNumericKey(largest.data());
  char text[40];
  NumericKeyText(largest.data(), text, sizeof text);
  // The stored exponent 308 belongs to 0.999..., so with one digit before the point the text shows
  // 307.
  EXPECT_STREQ(text, "9.9999999999999999999E+307");
}
