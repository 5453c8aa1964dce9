#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <string>

#include "lgx01.h"
#include "open_driver.h"

namespace {

struct CharCase {
  const char* driver;
  uint8_t c;
  bool letter, digit, upper, lower;
  uint8_t toUpper, toLower, sound;
};

constexpr CharCase kCases[] = {
    // driver            byte  letter digit  upper  lower  toUpper toLower sound
    {lgxtest::kDefault, 'A', true, false, true, false, 'A', 'a', 0},
    {lgxtest::kDefault, 'b', true, false, false, true, 'B', 'b', 1},
    {lgxtest::kDefault, '7', false, true, false, false, '7', '7', 0},
    {lgxtest::kDefault, '_', false, false, false, false, '_', '_', 0},
    {lgxtest::kDefault, 0x00, false, false, false, false, 0x00, 0x00, 0},
    {lgxtest::kDefault, 0x81, true, false, false, true, 0x9A, 0x81, 0},  // u diaeresis
    {lgxtest::kDefault, 0x9A, true, false, true, false, 0x9A, 0x81, 0},
    {lgxtest::kDefault, 0x83, true, false, false, true, 0x83, 0x83, 0},    // a circumflex, no capital in 437
    {lgxtest::kDefault, 0x87, true, false, false, true, 0x80, 0x87, 2},    // c cedilla
    {lgxtest::kDefault, 0xA5, true, false, true, false, 0xA5, 0xA4, 5},    // N tilde
    {lgxtest::kDefault, 0x9F, false, false, false, false, 0x9F, 0x9F, 0},  // f hook: outside the letter rows
    {lgxtest::kDefault, 0xE1, false, false, false, false, 0xE1, 0xE1, 0},  // sharp s: outside the letter rows
    {lgxtest::kDefault, 0xB0, false, false, false, false, 0xB0, 0xB0, 0},
    {lgxtest::kOem850, 'z', true, false, false, true, 'Z', 'z', 2},
    {lgxtest::kOem850, 0x83, true, false, false, true, 0xB6, 0x83, 0},    // a circumflex
    {lgxtest::kOem850, 0xB7, true, false, true, false, 0xB7, 0x85, 0},    // A grave
    {lgxtest::kOem850, 0xD0, true, false, false, true, 0xD1, 0xD0, 3},    // eth
    {lgxtest::kOem850, 0xE8, true, false, true, false, 0xE8, 0xE7, 0},    // thorn
    {lgxtest::kOem850, 0xD5, true, false, false, true, 'I', 0xD5, 0},     // dotless i
    {lgxtest::kOem850, 0xE1, true, false, false, true, 0xE1, 0xE1, 2},    // sharp s
    {lgxtest::kOem850, 0x9D, true, false, true, false, 0x9D, 0x9B, 0},    // O stroke
    {lgxtest::kOem850, 0xA6, false, false, false, false, 0xA6, 0xA6, 0},  // feminine ordinal
    {lgxtest::kOem850, 0x9E, false, false, false, false, 0x9E, 0x9E, 0},  // multiplication sign
    {lgxtest::kAnsi, 0x8A, true, false, true, false, 0x8A, 0x9A, 2},      // S caron
    {lgxtest::kAnsi, 0xFF, true, false, false, true, 0x9F, 0xFF, 0},      // y diaeresis
    {lgxtest::kAnsi, 0x9C, true, false, false, true, 0x8C, 0x9C, 0},      // oe ligature
    {lgxtest::kAnsi, 0x83, true, false, false, true, 0x83, 0x83, 1},      // f hook
    {lgxtest::kAnsi, 0xC7, true, false, true, false, 0xC7, 0xE7, 2},      // C cedilla
    {lgxtest::kAnsi, 0xF1, true, false, false, true, 0xD1, 0xF1, 5},      // n tilde
    {lgxtest::kAnsi, 0xD7, false, false, false, false, 0xD7, 0xD7, 0},    // multiplication sign
    {lgxtest::kAnsi, 0x80, false, false, false, false, 0x80, 0x80, 0},    // euro sign
    {lgxtest::kAnsi, 0xB2, false, false, false, false, 0xB2, 0xB2, 0},    // superscript two
    {"VL437DE0", 0xE1, true, false, false, true, 0xE1, 0xE1, 2},          // sharp s: every letter of 437
    {"VL437DE0", 0x9F, true, false, false, true, 0x9F, 0x9F, 1},          // f hook
    {"VL852PL0", 0xA5, true, false, false, true, 0xA4, 0xA5, 0},          // a ogonek
    {"VL852PL0", 0x9D, true, false, true, false, 0x9D, 0x88, 4},          // L stroke
    {"VL852CZ0", 0x9F, true, false, false, true, 0xAC, 0x9F, 2},          // c caron
    {"VL852CZ0", 0xFC, true, false, true, false, 0xFC, 0xFD, 6},          // R caron
    {"VL852HU0", 0x8B, true, false, false, true, 0x8A, 0x8B, 0},          // o double acute
    {"VL852RO0", 0xC7, true, false, false, true, 0xC6, 0xC7, 0},          // a breve
    {"VL852RO0", 0xF4, false, false, false, false, 0xF4, 0xF4, 0},        // breve accent
    {"VL860PT0", 0x84, true, false, false, true, 0x8E, 0x84, 0},          // a tilde
    {"VL860PT0", 0x99, true, false, true, false, 0x99, 0x94, 0},          // O tilde
    {"VL863CF0", 0x84, true, false, true, false, 0x84, 0x83, 0},          // A circumflex
    {"VL863CF0", 0x8D, false, false, false, false, 0x8D, 0x8D, 0},        // double low line
    {"VL865DA0", 0x9B, true, false, false, true, 0x9D, 0x9B, 0},          // o stroke
    {"VL865NO0", 0xAF, false, false, false, false, 0xAF, 0xAF, 0},        // currency sign
    {"VL866RU0", 0x80, true, false, true, false, 0x80, 0xA0, 0},          // Cyrillic A
    {"VL866RU0", 0xE0, true, false, false, true, 0x90, 0xE0, 0},          // Cyrillic er
    {"VL866RU0", 0xF1, true, false, false, true, 0xF0, 0xF1, 0},          // Cyrillic io
    {"VL866RU0", 0xF6, true, false, true, false, 0xF6, 0xF7, 0},          // Cyrillic short U
    {"VL866RU0", 0xB0, false, false, false, false, 0xB0, 0xB0, 0},        // light shade
    {"VL866RU0", 0xFC, false, false, false, false, 0xFC, 0xFC, 0},        // numero sign
    {"VL866RU0", 'w', true, false, false, true, 'W', 'w', 0},
};

TEST(Lgx01Characters, TableOfCases) {
  for (const CharCase& k : kCases) {
    lgxtest::OpenDriver ld(k.driver);
    const uint32_t h = ld.handle();
    SCOPED_TRACE(std::string(k.driver) + " byte " + std::to_string(k.c));
    EXPECT_EQ(lgx01::IsLetter(h, k.c), k.letter);
    EXPECT_EQ(Lgx01IsDigit(h, k.c) != 0, k.digit);
    EXPECT_EQ(lgx01::IsLetterOrDigit(h, k.c), k.letter || k.digit);
    EXPECT_EQ(lgx01::IsUpper(h, k.c), k.upper);
    EXPECT_EQ(lgx01::IsLower(h, k.c), k.lower);
    EXPECT_EQ(lgx01::ToUpper(h, k.c), k.toUpper);
    EXPECT_EQ(lgx01::ToLower(h, k.c), k.toLower);
    EXPECT_EQ(lgx01::SoundClass(h, k.c), k.sound);
  }
}

class EveryDriver : public testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Lgx01, EveryDriver, testing::ValuesIn(lgxtest::ShippedNames()), lgxtest::DriverParamName);

TEST_P(EveryDriver, CaseMappingRoundTripsAndKeepsClasses) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const uint16_t up = lgx01::ToUpper(h, c), low = lgx01::ToLower(h, c);
    if (up != c) {
      EXPECT_TRUE(lgx01::IsLower(h, c));
      EXPECT_TRUE(lgx01::IsUpper(h, up));
      // Dotless i upper-cases to I, whose small letter is the dotted i.
      if (Lgx01CodePageToUnicode(Lgx01CodePage(h), static_cast<uint8_t>(c)) != 0x131) {
        EXPECT_EQ(lgx01::ToLower(h, up), c);
      }
    }
    if (low != c) {
      EXPECT_TRUE(lgx01::IsUpper(h, c));
      EXPECT_TRUE(lgx01::IsLower(h, low));
      EXPECT_EQ(lgx01::ToUpper(h, low), c);
    }
    if (!lgx01::IsLetter(h, c)) {
      EXPECT_EQ(up, c);
      EXPECT_EQ(low, c);
      EXPECT_FALSE(lgx01::IsLower(h, c) || lgx01::IsUpper(h, c));
      EXPECT_EQ(lgx01::SoundClass(h, c), 0);
    }
    EXPECT_EQ(lgx01::ToLower(h, 0x7F00 | c), low) << "the lead-byte state is ignored";
  }
  for (uint16_t c : {256, 0x4141, 0xFFFF}) {
    EXPECT_FALSE(lgx01::IsLetter(h, c));
    EXPECT_FALSE(Lgx01IsDigit(h, c));
    EXPECT_EQ(lgx01::ToUpper(h, c), c);
    EXPECT_EQ(lgx01::SoundClass(h, c), 0);
  }
}

// The byte of code point u in code page cp, or -1.
int ByteOf(uint16_t cp, uint32_t u) {
  for (int b = 0; b < 256; ++b)
    if (Lgx01CodePageToUnicode(cp, static_cast<uint8_t>(b)) == u) return b;
  return -1;
}

// Our letter data were written by hand; the C library's Unicode tables are another source. The
// letters are those of the Latin and Cyrillic alphabets (not the ordinal indicators, the Greek
// letters of 437 or the micro sign), and the default driver counts only the first two rows of
// 437's accented letters.
TEST_P(EveryDriver, LettersAndCaseAgreeWithTheSystemsUnicodeTables) {
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale";
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  const uint16_t cp = Lgx01CodePage(h);
  for (int c = 0; c < 256; ++c) {
    const uint32_t u = Lgx01CodePageToUnicode(cp, static_cast<uint8_t>(c));
    SCOPED_TRACE(std::to_string(c) + " U+" + std::to_string(u));
    const bool alphabet = (u < 0x250 && u != 0xAA && u != 0xBA && u != 0xB5) || (u >= 0x400 && u < 0x500);
    const bool letter = alphabet && iswalpha_l(static_cast<wint_t>(u), utf8);
    if (GetParam() != lgxtest::kDefault || c < 0x80) {
      EXPECT_EQ(lgx01::IsLetter(h, c), letter);
    }
    if (!lgx01::IsLetter(h, c)) continue;
    const int upper = ByteOf(cp, towupper_l(static_cast<wint_t>(u), utf8));
    const int lower = ByteOf(cp, towlower_l(static_cast<wint_t>(u), utf8));
    EXPECT_EQ(lgx01::ToUpper(h, c), upper < 0 ? c : upper);
    EXPECT_EQ(lgx01::ToLower(h, c), lower < 0 ? c : lower);
    EXPECT_EQ(lgx01::IsUpper(h, c), iswupper_l(static_cast<wint_t>(u), utf8) != 0);
    EXPECT_EQ(lgx01::IsLower(h, c), iswlower_l(static_cast<wint_t>(u), utf8) != 0);
  }
  freelocale(utf8);
}

TEST_P(EveryDriver, TextCaseMatchesCharacterCase) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string up = all, low = all;
  lgx01::UpperText(h, up.data());
  lgx01::LowerText(h, low.data());
  ASSERT_EQ(up.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(all[i]);
    EXPECT_EQ(static_cast<uint8_t>(up[i]), lgx01::ToUpper(h, c));
    EXPECT_EQ(static_cast<uint8_t>(low[i]), lgx01::ToLower(h, c));
  }
  char stops[] = "ab\0cd";
  lgx01::UpperText(h, stops);
  EXPECT_EQ(std::string(stops, 5), std::string("AB\0cd", 5));
}

TEST_P(EveryDriver, SoundClassesOfTheAsciiLetters) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  const char* classes[] = {"AEIOUYHW", "BFPV", "CGJKQSXZ", "DT", "L", "MN", "R"};
  for (uint16_t cls = 0; cls < 7; ++cls)
    for (const char* p = classes[cls]; *p; ++p) {
      EXPECT_EQ(lgx01::SoundClass(h, *p), cls) << *p;
      EXPECT_EQ(lgx01::SoundClass(h, *p + 0x20), cls) << static_cast<char>(*p + 0x20);
    }
}

}  // namespace
