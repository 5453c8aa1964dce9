#include <gtest/gtest.h>

#include <set>

#include "lgx01.h"

namespace {

TEST(Lgx01CodePages, KnownCodePoints) {
  struct Case {
    uint16_t cp;
    uint8_t b;
    uint32_t u;
  };
  const Case cases[] = {
      {437, 'A', 0x41},    {437, 0x81, 0xFC},   {437, 0xB0, 0x2591}, {437, 0xE1, 0xDF},
      {437, 0xFF, 0xA0},   {850, 0xD5, 0x131},  {850, 0x9E, 0xD7},   {850, 0xEE, 0xAF},
      {1252, 0x80, 0x20AC}, {1252, 0x8A, 0x160}, {1252, 0x81, 0xFFFD}, {1252, 0xFF, 0xFF},
      {1250, 0x8A, 0x160}, {1250, 0xA5, 0x104}, {1250, 0xFE, 0x163},  {1250, 0x83, 0xFFFD},
      {866, 'A', 0xFFFD},  {0, 0x80, 0xFFFD},
  };
  for (const Case& k : cases) EXPECT_EQ(Lgx01CodePageToUnicode(k.cp, k.b), k.u) << k.cp << " " << int(k.b);
}

TEST(Lgx01CodePages, EachPageMapsDistinctBytesToDistinctCharacters) {
  for (uint16_t cp : {437, 850, 1250, 1252}) {
    std::set<uint32_t> seen;
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
      const uint32_t u = Lgx01CodePageToUnicode(cp, static_cast<uint8_t>(b));
      if (b < 0x80) {
        EXPECT_EQ(u, static_cast<uint32_t>(b));
      }
      if (u == 0xFFFD) {
        ++undefined;
        continue;
      }
      EXPECT_TRUE(seen.insert(u).second) << cp << " " << b;
    }
    EXPECT_LE(undefined, 5) << cp;
  }
}

}  // namespace
