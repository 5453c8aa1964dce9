/*
 * Checks the code page charts that turn a byte into a Unicode code point. Fixed samples come
 * first, then rules that hold for each charted page, then a byte-by-byte comparison with the
 * system's iconv converters. A byte without a character is reported as 0xFFFD on both sides, so
 * undefined bytes can be compared too. The last test ties the charts to the shipped drivers by
 * requiring that both code pages of each driver are charted.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <set>
#include <string>

#include "lgx01.h"
#include "open_driver.h"

namespace {

constexpr uint16_t kCharted[] = {437, 850, 852, 860, 863, 865, 866, 1250, 1251, 1252};

TEST(Lgx01CodePages, KnownCodePoints) {
  struct Case {
    uint16_t cp;
    uint8_t b;
    uint32_t u;
  };
  const Case cases[] = {
      {437, 'A', 0x41},     {437, 0x81, 0xFC},   {437, 0xB0, 0x2591},  {437, 0xE1, 0xDF},    {437, 0xFF, 0xA0},
      {850, 0xD5, 0x131},   {850, 0x9E, 0xD7},   {850, 0xEE, 0xAF},    {852, 0x9D, 0x141},   {852, 0xE6, 0x160},
      {852, 0xF4, 0x2D8},   {860, 0x84, 0xE3},   {860, 0x8E, 0xC3},    {863, 0x84, 0xC2},    {863, 0x8D, 0x2017},
      {865, 0x9B, 0xF8},    {865, 0xAF, 0xA4},   {866, 0x80, 0x410},   {866, 0xEF, 0x44F},   {866, 0xF1, 0x451},
      {866, 0xFC, 0x2116},  {1250, 0x8A, 0x160}, {1250, 0xA5, 0x104},  {1250, 0xFE, 0x163},  {1250, 0x83, 0xFFFD},
      {1251, 0xC0, 0x410},  {1251, 0xA8, 0x401}, {1251, 0x98, 0xFFFD}, {1252, 0x80, 0x20AC}, {1252, 0x8A, 0x160},
      {1252, 0x81, 0xFFFD}, {1252, 0xFF, 0xFF},  {737, 'A', 0xFFFD},   {0, 0x80, 0xFFFD},
  };
  // Page 737 is not charted, so even its 'A' yields 0xFFFD; there is no fallback to ASCII for an
  // unknown page.
  for (const Case& k : cases) EXPECT_EQ(Lgx01CodePageToUnicode(k.cp, k.b), k.u) << k.cp << " " << int(k.b);
}

TEST(Lgx01CodePages, EachPageMapsDistinctBytesToDistinctCharacters) {
  for (uint16_t cp : kCharted) {
    std::set<uint32_t> seen;
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
      const uint32_t u = Lgx01CodePageToUnicode(cp, static_cast<uint8_t>(b));
      if (b < 0x80) {
        EXPECT_EQ(u, static_cast<uint32_t>(b));
      }
      if (u == 0xFFFD) {
        ++undefined;
        // Undefined bytes share 0xFFFD and would fail the test for distinct characters, so they
        // are counted instead.
        continue;
      }
      EXPECT_TRUE(seen.insert(u).second) << cp << " " << b;
    }
    // Windows-1252 leaves five bytes undefined, which is as many as a page may have here.
    EXPECT_LE(undefined, 5) << cp;
  }
}

// The system's converter of the code page, byte by byte: the code point, or 0xFFFD for a byte it
// refuses.
uint32_t SystemCodePoint(iconv_t cd, uint8_t b) {
  // Calling iconv without input returns the descriptor to its initial state, so a refused byte
  // cannot affect the next one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(b);
  unsigned char out[8] = {};
  char* ip = &in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  // One character in UTF-32 takes exactly four bytes, so any other output size counts as a
  // refusal.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || sizeof out - ol != 4) return 0xFFFD;
  // The bytes come lowest first: AC 20 00 00 gives 0x20AC. The last one is widened to unsigned
  // before the shift by 24, which could otherwise reach the sign bit of int.
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
}

// Our charts were written from the public code-page charts; the system's converters come from
// the same charts by another hand.
TEST(Lgx01CodePages, ChartsAgreeWithTheSystemsConverters) {
  for (uint16_t cp : kCharted) {
    const std::string name = "CP" + std::to_string(cp);
    // Naming the byte order keeps iconv from writing a byte order mark, which would add four bytes
    // to the output.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    // A missing converter ends the test here, before the invalid descriptor could be used.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      EXPECT_EQ(Lgx01CodePageToUnicode(cp, byte), SystemCodePoint(cd, byte)) << name << " byte " << b;
    }
    iconv_close(cd);
  }
}

TEST(Lgx01CodePages, EveryDriversPagesAreCharted) {
  for (const Lgx01DriverInfo& d : lgxtest::Shipped()) {
    for (uint16_t cp : {d.codePage, d.ansiCodePage})
      EXPECT_NE(std::find(std::begin(kCharted), std::end(kCharted), cp), std::end(kCharted)) << d.name << " " << cp;
    EXPECT_EQ(Lgx01CodePageToUnicode(d.codePage, 'a'), 'a') << d.name;
  }
}

}  // namespace
