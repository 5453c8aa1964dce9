#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lgx01.h"
#include "open_driver.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int Sign(int v) { return (v > 0) - (v < 0); }

int C49(uint32_t h, const std::string& a, const std::string& b) {
  return lgx01::CompareKeys(h, Bytes(a), Bytes(b), static_cast<uint16_t>(a.size()));
}
int C77(uint32_t h, const std::string& a, const std::string& b, bool exact) {
  return lgx01::CompareTexts(h, Bytes(a), static_cast<uint16_t>(a.size()), Bytes(b), static_cast<uint16_t>(b.size()),
                             exact);
}

TEST(Lgx01Collation, DefaultDriverIsByteOrderEverywhere) {
  lgxtest::OpenDriver ld(lgxtest::kDefault);
  const uint32_t h = ld.handle();
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const uint8_t x = static_cast<uint8_t>(a), y = static_cast<uint8_t>(b);
      const int expected = Sign(a - b);
      ASSERT_EQ(lgx01::CompareFolded(h, &x, &y, 1), expected) << a << " " << b;
      ASSERT_EQ(lgx01::CompareKeys(h, &x, &y, 1), expected) << a << " " << b;
      ASSERT_EQ(lgx01::ComparePrimary(h, &x, &y, 1), expected) << a << " " << b;
      ASSERT_EQ(lgx01::CompareTexts(h, &x, 1, &y, 1, true), expected) << a << " " << b;
    }
  // A with diaeresis (0x8E) sorts after every ASCII letter.
  EXPECT_GT(C49(h, "\x8E", "b"), 0);
  EXPECT_GT(C49(h, "a", "B"), 0);
}

// Texts in the code page of each collating driver, in ascending key order.
struct Ordered {
  const char* driver;
  std::vector<std::string> words;
};

const Ordered kOrdered[] = {
    {lgxtest::kOem850,
     {" ",
      "!",
      "0",
      "9",
      "A",
      "Ab",
      "a",
      "\xB7" /*A grave*/,
      "\x85" /*a grave*/,
      "\xB5" /*A acute*/,
      "\xA0" /*a acute*/,
      "\x8E" /*A diaeresis*/,
      "\x84" /*a diaeresis*/,
      "\x92" /*AE*/,
      "\x91" /*ae*/,
      "B\x82" /*Be acute*/,
      "b",
      "Ca",
      "\x80" /*C cedilla*/,
      "d",
      "\xD1" /*ETH*/,
      "\xD0" /*eth*/,
      "e",
      "\x90" /*E acute*/,
      "\x82" /*e acute*/,
      "i",
      "\xD5" /*dotless i*/,
      "s",
      "\xE1" /*sharp s*/,
      "z",
      "\xE8" /*THORN*/,
      "\xE7" /*thorn*/}},
    {lgxtest::kAnsi,
     {" ",
      "\xA0" /*no-break space*/,
      "#",
      "\x80" /*euro*/,
      "1",
      "A",
      "a",
      "\xC0",
      "\xE0",
      "\xC1",
      "\xE1",
      "\xC4",
      "\xC4z",
      "\xE4",
      "b",
      "e",
      "\xC9",
      "\xE9",
      "o",
      "\xD6",
      "\xF6",
      "\x8C" /*OE*/,
      "\x9C" /*oe*/,
      "s",
      "\xDF" /*sharp s*/,
      "\x8A" /*S caron*/,
      "\x9A" /*s caron*/,
      "y",
      "\x9F",
      "\xFF",
      "z",
      "\xDE",
      "\xFE"}},
    // The languages' own letters come after a base letter, not with it.
    {"VL437SV0",
     {"A", "Az", "a", "\x83" /*a circumflex*/, "b", "z", "\x8F" /*A ring*/, "\x86" /*a ring*/, "\x8E" /*A diaeresis*/,
      "\x84" /*a diaeresis*/, "\x92" /*AE*/, "\x91" /*ae*/, "\x99" /*O diaeresis*/, "\x94" /*o diaeresis*/}},
    {"VL865DA0",
     {"z", "\x8E" /*A diaeresis*/, "\x84", "\x92" /*AE*/, "\x91" /*ae*/, "\x99" /*O diaeresis*/, "\x9D" /*O stroke*/,
      "\x9B" /*o stroke*/, "\x8F" /*A ring*/, "\x86" /*a ring*/}},
    {"VL850ES0",
     {"N", "n", "nz", "\xA5" /*N tilde*/, "\xA4" /*n tilde*/,
      "\xA4"
      "a",
      "o"}},
    {"VL852CZ0",
     {"c", "cz", "\x87" /*c cedilla*/, "\xAC" /*C caron*/, "\x9F" /*c caron*/, "d", "r", "\xE8" /*R acute*/,
      "\xFC" /*R caron*/, "\xFD" /*r caron*/, "s", "\x97" /*S acute*/, "\xE6" /*S caron*/, "\xE7" /*s caron*/, "t"}},
    {"VL852PL0",
     {"a", "\xA0" /*a acute*/, "\xA4" /*A ogonek*/, "\xA5" /*a ogonek*/, "b", "l", "\x9D" /*L stroke*/,
      "\x88" /*l stroke*/, "m", "z", "\xA6" /*Z caron*/, "\x8D" /*Z acute*/, "\xAB" /*z acute*/, "\xBD" /*Z dot*/,
      "\xBE" /*z dot*/}},
    {"VL852HU0",
     {"o", "\xA2" /*o acute*/, "\x99" /*O diaeresis*/, "\x94" /*o diaeresis*/, "\x8A" /*O double acute*/, "\x8B", "p",
      "u", "\x9A" /*U diaeresis*/, "\xFB" /*u double acute*/, "v"}},
    {"VL866RU0",
     {"z", "\x80" /*A*/, "\xA0" /*a*/, "\x81" /*BE*/, "\x85" /*IE*/, "\xA5" /*ie*/, "\xF0" /*IO*/, "\xF1" /*io*/,
      "\xF2" /*Ukrainian IE*/, "\x86" /*ZHE*/, "\x8F" /*PE*/, "\xAF" /*pe*/, "\x90" /*ER*/, "\xE0" /*er*/, "\x93" /*U*/,
      "\xF6" /*short U*/, "\x94" /*EF*/, "\x9F" /*YA*/, "\xEF" /*ya*/}},
};

TEST(Lgx01Collation, AccentsAndCaseSortWithTheirBaseLetter) {
  for (const Ordered& o : kOrdered) {
    lgxtest::OpenDriver ld(o.driver);
    const uint32_t h = ld.handle();
    for (size_t i = 0; i + 1 < o.words.size(); ++i) {
      const std::string& a = o.words[i];
      const std::string& b = o.words[i + 1];
      SCOPED_TRACE(std::string(o.driver) + " word " + std::to_string(i));
      // Pad both with blanks to one length, as keys are.
      const size_t n = std::max(a.size(), b.size());
      const std::string pa = a + std::string(n - a.size(), ' '), pb = b + std::string(n - b.size(), ' ');
      EXPECT_LT(C49(h, pa, pb), 0);
      EXPECT_GT(C49(h, pb, pa), 0);
      EXPECT_LT(C77(h, pa, pb, true), 0);
    }
  }
}

TEST(Lgx01Collation, VariantsFoldCaseAndAccents) {
  lgxtest::OpenDriver ld(lgxtest::kAnsi);
  const uint32_t h = ld.handle();
  const std::string resume = "R\xC9SUM\xC9", plain = "resume", later = "resumf";
  const auto n = static_cast<uint16_t>(resume.size());
  // 50 compares the primary weights only.
  EXPECT_EQ(lgx01::ComparePrimary(h, Bytes(resume), Bytes(plain), n), 0);
  EXPECT_LT(lgx01::ComparePrimary(h, Bytes(resume), Bytes(later), n), 0);
  // 48 lets the primary weights decide first, then the bytes.
  EXPECT_EQ(lgx01::CompareFolded(h, Bytes(resume), Bytes(plain), n), -1);
  EXPECT_EQ(lgx01::CompareFolded(h, Bytes(plain), Bytes(resume), n), 1);
  EXPECT_LT(lgx01::CompareFolded(h, Bytes(resume), Bytes(later), n), 0);
  // 49 decides at the first differing character, so keys with a common prefix stay together.
  EXPECT_LT(C49(h, resume, plain), 0) << "a capital sorts before its small letter";
  EXPECT_GT(C49(h, "r\xE9sum\xE9", plain), 0);
  EXPECT_LT(C49(h, "resum\xE9", later), 0);
  EXPECT_GT(C49(h, "r\xE9sume", later), 0);
}

class Collating : public testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Lgx01, Collating, testing::ValuesIn(lgxtest::ShippedNames()), lgxtest::DriverParamName);

TEST_P(Collating, SingleCharacterOrdersAgree) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  // 49 is a strict total order of the bytes.
  std::sort(bytes.begin(), bytes.end(), [h](uint8_t x, uint8_t y) { return lgx01::CompareKeys(h, &x, &y, 1) < 0; });
  for (int i = 0; i + 1 < 256; ++i) ASSERT_LT(lgx01::CompareKeys(h, &bytes[i], &bytes[i + 1], 1), 0) << i;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const uint8_t x = static_cast<uint8_t>(a), y = static_cast<uint8_t>(b);
      const int c48 = lgx01::CompareFolded(h, &x, &y, 1), c49 = lgx01::CompareKeys(h, &x, &y, 1),
                c50 = lgx01::ComparePrimary(h, &x, &y, 1);
      ASSERT_EQ(c49, -lgx01::CompareKeys(h, &y, &x, 1));
      ASSERT_EQ(lgx01::CompareTexts(h, &x, 1, &y, 1, false), c49);
      if (c50 != 0) {
        // Different primary weights decide every comparison alike.
        ASSERT_EQ(c48, c50) << a << " " << b;
        ASSERT_EQ(c49, c50) << a << " " << b;
      } else {
        ASSERT_EQ(c48, Sign(a - b)) << a << " " << b;
      }
    }
}

TEST_P(Collating, FillCharactersBoundEveryKey) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  uint8_t first = 1, last = 1;
  for (int c = 2; c < 256; ++c) {
    const uint8_t x = static_cast<uint8_t>(c);
    if (lgx01::CompareKeys(h, &x, &first, 1) < 0) first = x;
    if (lgx01::CompareKeys(h, &x, &last, 1) > 0) last = x;
  }
  std::mt19937 rng(49);
  std::uniform_int_distribution<int> byte(1, 255);
  const std::string low(12, static_cast<char>(first)), high(12, static_cast<char>(last));
  for (int i = 0; i < 5000; ++i) {
    std::string key(12, ' ');
    for (char& ch : key) ch = static_cast<char>(byte(rng));
    ASSERT_LE(C49(h, low, key), 0);
    ASSERT_GE(C49(h, high, key), 0);
    // A prefix order holds for the whole key.
    std::string other = key;
    other[11] = static_cast<char>(byte(rng));
    const int prefix = C49(h, key.substr(0, 6), other.substr(0, 6));
    if (prefix != 0) {
      ASSERT_EQ(C49(h, key, other), prefix);
    }
  }
}

TEST_P(Collating, ExactnessOfTextComparison) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  struct Case {
    const char* a;
    const char* b;
    int inexact, exact;
  };
  const Case cases[] = {
      {"abc", "ab", 0, 1}, {"ab", "abc", -1, -1}, {"ab", "ab  ", 0, 0}, {"ab  ", "ab", 0, 0},   {"abc", "", 0, 1},
      {"", "", 0, 0},      {"", "a", -1, -1},     {"abd", "abc", 1, 1}, {"ab", "ab\x01", 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string("'") + k.a + "' vs '" + k.b + "'");
    EXPECT_EQ(C77(h, k.a, k.b, false), k.inexact);
    EXPECT_EQ(C77(h, k.a, k.b, true), k.exact);
  }
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 2000; ++i) {
    std::string a(8, ' '), b(8, ' ');
    for (char& ch : a) ch = static_cast<char>(byte(rng));
    for (char& ch : b) ch = static_cast<char>(byte(rng));
    b[0] = a[0];
    ASSERT_EQ(C77(h, a, b, true), C49(h, a, b));
    ASSERT_EQ(C77(h, a, b, false), C49(h, a, b));
  }
}

TEST(Lgx01Collation, TextComparisonFollowsTheDriverWeights) {
  lgxtest::OpenDriver byteOrder(lgxtest::kDefault), oem(lgxtest::kOem850);
  EXPECT_GT(C77(byteOrder.handle(), "\x8E", "B", true), 0);
  EXPECT_LT(C77(oem.handle(), "\x8E", "B", true), 0);
  EXPECT_EQ(C77(oem.handle(), "\x8Erger", "\x8E", false), 0);
  EXPECT_LT(C77(oem.handle(), "\x84rger", "Berlin", false), 0);
}

}  // namespace
