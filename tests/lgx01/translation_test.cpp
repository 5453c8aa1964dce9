/*
 * Checks the translation of text between a driver's OEM code page and its ANSI code page, in both
 * directions. The shipped drivers are split by whether those two pages differ: the ones that
 * translate are compared with a mapping worked out through Unicode, the others must leave each
 * byte as it is. A further test pins known characters, so a mistake shared by the Unicode tables
 * and the translation would still show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lgx01.h"
#include "open_driver.h"

namespace {

// Translates one byte as a one-character text, in place. A c of 0 would be an empty text, which is
// why the callers start at 1.
uint8_t Translate(uint32_t h, uint8_t c, bool toAnsi) {
  char text[2] = {static_cast<char>(c), 0};
  if (toAnsi)
    lgx01::OemToAnsi(h, text);
  else
    lgx01::AnsiToOem(h, text);
  return static_cast<uint8_t>(text[0]);
}

// The byte of code point u in the ANSI code page cp, or -1; never 0, the end of a text.
int AnsiByteOf(uint16_t cp, uint32_t u) {
  for (int b = 1; b < 256; ++b)
    if (Lgx01CodePageToUnicode(cp, static_cast<uint8_t>(b)) == u) return b;
  return -1;
}

// Names the drivers whose OEM and ANSI pages differ when translating is true, and those where they
// are the same when it is false, so each shipped driver lands in one of the two suites.
std::vector<std::string> Named(bool translating) {
  std::vector<std::string> names;
  for (const Lgx01DriverInfo& d : lgxtest::Shipped())
    if ((d.codePage != d.ansiCodePage) == translating) names.push_back(d.name);
  return names;
}

class OemDriver : public testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Lgx01, OemDriver, testing::ValuesIn(Named(true)), lgxtest::DriverParamName);

TEST_P(OemDriver, SharedCharactersRoundTripAndOthersAreReplaced) {
  lgxtest::OpenDriver ld(GetParam());
  const uint32_t h = ld.handle();
  const uint16_t cp = Lgx01CodePage(h), ansiCp = lgxtest::Describe(GetParam()).ansiCodePage;
  int shared = 0;
  for (int c = 1; c < 256; ++c) {
    const uint8_t oem = static_cast<uint8_t>(c);
    const uint8_t ansi = Translate(h, oem, true);
    // Bytes below 0x80 must map to themselves. A higher byte goes to Unicode and back: 0x81 in
    // page 437 is u diaeresis, U+00FC, which is 0xFC in page 1252.
    const int expected = c < 0x80 ? c : AnsiByteOf(ansiCp, Lgx01CodePageToUnicode(cp, oem));
    SCOPED_TRACE(c);
    if (expected < 0) {
      EXPECT_EQ(ansi, '?');
      continue;
    }
    ++shared;
    EXPECT_EQ(ansi, expected);
    EXPECT_EQ(Translate(h, ansi, false), oem);
  }
  // Bytes 1 to 127 are counted too, so this asks for more than 40 shared characters in the upper
  // half.
  EXPECT_GT(shared, 127 + 40) << "the letters of the page reach its ANSI page";
  const int euro = AnsiByteOf(ansiCp, 0x20AC);
  ASSERT_GT(euro, 0);
  EXPECT_EQ(Translate(h, static_cast<uint8_t>(euro), false), '?') << "an ANSI character the OEM page lacks";
}

TEST(Lgx01Translation, KnownCharacters) {
  lgxtest::OpenDriver us(lgxtest::kDefault), ml(lgxtest::kOem850), cz("VL852CZ0"), ru("VL866RU0");
  struct Case {
    uint32_t h;
    uint8_t oem, ansi;
  };
  const Case cases[] = {
      {us.handle(), 0x81, 0xFC},  // u diaeresis
      {us.handle(), 0xE1, 0xDF},  // sharp s
      {us.handle(), 0x9C, 0xA3},  // pound sign
      {ml.handle(), 0x9D, 0xD8},  // O stroke
      {ml.handle(), 0xB7, 0xC0},  // A grave
      {ml.handle(), 0xE7, 0xFE},  // thorn
      {cz.handle(), 0x9D, 0xA3},  // L stroke, to 1250
      {cz.handle(), 0xE6, 0x8A},  // S caron
      {ru.handle(), 0x80, 0xC0},  // Cyrillic A, to 1251
      {ru.handle(), 0xF0, 0xA8},  // Cyrillic IO
      {ru.handle(), 0xFC, 0xB9},  // numero sign
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Translate(k.h, k.oem, true), k.ansi) << int(k.oem);
    EXPECT_EQ(Translate(k.h, k.ansi, false), k.oem) << int(k.ansi);
  }
  EXPECT_EQ(Translate(ml.handle(), 0xD5, true), '?') << "dotless i is not in 1252";
  EXPECT_EQ(Translate(us.handle(), 0xB0, true), '?') << "shading block";

  // The hex escape ends at the n, which is not a hex digit, so the text has seven characters.
  char text[] = "M\x81nchen";
  lgx01::OemToAnsi(us.handle(), text);
  EXPECT_STREQ(text, "M\xFCnchen");
  lgx01::AnsiToOem(us.handle(), text);
  EXPECT_STREQ(text, "M\x81nchen");
}

class AnsiDriver : public testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Lgx01, AnsiDriver, testing::ValuesIn(Named(false)), lgxtest::DriverParamName);

TEST_P(AnsiDriver, TranslatesToItself) {
  lgxtest::OpenDriver ld(GetParam());
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(Translate(ld.handle(), static_cast<uint8_t>(c), true), c);
    EXPECT_EQ(Translate(ld.handle(), static_cast<uint8_t>(c), false), c);
  }
}

}  // namespace
