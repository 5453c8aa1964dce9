/*
 * Checks how index keys are ordered: character keys by raw byte or by a language driver's
 * collation, packed decimal keys and doubles by value. A key order is made from the key type, the
 * direction and a driver handle, and the comparison then reads two keys through it over one given
 * length. The last test checks the lowest and highest keys that such an order yields. The default
 * driver and the work buffer needed for collation come from the shared fixture.
 */
#include "storage/index/key_compare.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "keys/key_description.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"
#include "keys_fixture.h"
#include "lgx01.h"

namespace {

using KeyCompareTest = KeysTest;

// The length passed is that of a, so b must be no shorter. "\x94l" against "pal" therefore
// compares two bytes, not three.
int Compare(const KeyOrder& order, const std::string& a, const std::string& b) {
  return CompareKeys(order, reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()),
                     static_cast<uint16_t>(a.size()));
}

std::string Decimal(const char* text) {
  std::string key(kNumericKeyLength, '\0');
  EncodeNumericKey(text, std::strlen(text), false, reinterpret_cast<uint8_t*>(key.data()));
  return key;
}

std::string Double(double d) {
  std::string key(8, '\0');
  PutDoubleKey(d, reinterpret_cast<uint8_t*>(key.data()));
  return key;
}

TEST_F(KeyCompareTest, DefaultLanguageDriverComparesBytes) {
  // Handle 0 and the opened default driver must both lead to plain byte comparison.
  for (uint32_t ld : {uint32_t{0}, ld_}) {
    const KeyOrder order = MakeKeyOrder(kKeyCharacter, false, ld);
    EXPECT_FALSE(order.collate);
    EXPECT_LT(Compare(order, "ABC", "abc"), 0);
    EXPECT_GT(Compare(order, "\x81xx", "zzz"), 0);     // unsigned bytes
    EXPECT_GT(Compare(order, "\x82t\x82", "fin"), 0);  // e acute of code page 437 after every ASCII letter
    EXPECT_EQ(Compare(order, "abc", "abc"), 0);
    const KeyOrder descending = MakeKeyOrder(kKeyCharacter, true, ld);
    EXPECT_GT(Compare(descending, "ABC", "abc"), 0);
  }
}

TEST_F(KeyCompareTest, OtherLanguageDriverCollates) {
  const uint32_t ml = OpenLangDriver("VL850ML0");
  const KeyOrder order = MakeKeyOrder(kKeyCharacter, false, ml);
  EXPECT_TRUE(order.collate);
  // Byte order puts "B" before "a"; the collation puts "a" first.
  EXPECT_LT(Compare(order, "aaa", "Bbb"), 0);
  EXPECT_GT(Compare(MakeKeyOrder(kKeyCharacter, true, ml), "aaa", "Bbb"), 0);
  // Accented letters of code page 850 sort among the plain ones, not after "z" as their
  // bytes do: "\x82" is e acute, "\x90" E acute, "\x94" o umlaut.
  EXPECT_LT(Compare(order, "\x82t\x82", "fin"), 0);
  EXPECT_GT(Compare(order, "\x82t\x82", "dos"), 0);
  EXPECT_LT(Compare(order, "\x94l", "pal"), 0);
  EXPECT_GT(Compare(order, "\x94l", "nil"), 0);
  EXPECT_LT(Compare(order, "\x90t\x82", "fin"), 0);
  // Its result is the language driver's own over the work buffer.
  const std::string a = "abc", b = "ABD";
  // Both sides are reduced to whether a sorts first, so the two functions may return different
  // negative numbers.
  EXPECT_EQ(Compare(order, a, b) < 0, lgx01::CompareKeys(ml, reinterpret_cast<const uint8_t*>(a.data()),
                                                         reinterpret_cast<const uint8_t*>(b.data()), 3) < 0);
}

TEST_F(KeyCompareTest, NumbersAndDoubles) {
  const KeyOrder decimal = MakeKeyOrder(kKeyBcd, false, ld_);
  // Among negative numbers the larger magnitude sorts lower, so the digits must count in reverse
  // once the sign is set.
  EXPECT_LT(Compare(decimal, Decimal("-5"), Decimal("-0.5")), 0);
  EXPECT_LT(Compare(decimal, Decimal("-0.5"), Decimal("0")), 0);
  EXPECT_LT(Compare(decimal, Decimal("0"), Decimal("0.5")), 0);
  EXPECT_GT(Compare(MakeKeyOrder(kKeyBcd, true, ld_), Decimal("0"), Decimal("0.5")), 0);
  const KeyOrder doubles = MakeKeyOrder(kKeyDouble, false, ld_);
  EXPECT_LT(Compare(doubles, Double(-1), Double(0.5)), 0);
  EXPECT_LT(Compare(doubles, Double(2449384), Double(kBlankDateKey)), 0);  // a blank date sorts last
  EXPECT_EQ(Compare(doubles, Double(3), Double(3)), 0);
}

TEST_F(KeyCompareTest, LowestAndHighestKeys) {
  uint8_t low[12], high[12];
  KeyOrder order = MakeKeyOrder(kKeyCharacter, false, ld_);
  FillLowKey(order, low, 4);
  FillHighKey(order, high, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(low), 4), std::string(4, '\0'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(high), 4), std::string(4, '\xFF'));
  order = MakeKeyOrder(kKeyCharacter, true, ld_);
  FillLowKey(order, low, 4);
  EXPECT_EQ(low[0], 0xFF);  // exchanged for descending tags

  const uint32_t ml = OpenLangDriver("VL850ML0");
  order = MakeKeyOrder(kKeyCharacter, false, ml);
  // The fills bound every character under the collation.
  for (unsigned c = 1; c < 256; ++c) {
    const uint8_t x = static_cast<uint8_t>(c);
    // Equality is allowed because a fill may itself be one of the tested bytes or collate equal to
    // one.
    ASSERT_LE(lgx01::CompareKeys(ml, &order.firstFill, &x, 1), 0) << c;
    ASSERT_GE(lgx01::CompareKeys(ml, &order.lastFill, &x, 1), 0) << c;
  }

  order = MakeKeyOrder(kKeyBcd, true, ld_);
  FillLowKey(order, low, 12);
  FillHighKey(order, high, 12);
  // Packed decimal bounds are not exchanged for a descending tag, unlike the character fills
  // above: the low key keeps the sign bit in its second byte (0xD2) and the high key has it clear
  // (0x52).
  EXPECT_EQ(low[1], 0xD2);
  EXPECT_EQ(high[1], 0x52);
  order = MakeKeyOrder(kKeyDouble, false, ld_);
  FillLowKey(order, low, 8);
  FillHighKey(order, high, 8);
  EXPECT_EQ(DoubleKeyOf(low), -DBL_MAX);
  EXPECT_EQ(DoubleKeyOf(high), DBL_MAX);
}

}  // namespace
