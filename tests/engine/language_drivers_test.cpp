/*
 * Checks the language driver services: opening by name, by id byte or as the default, then naming,
 * comparing and classifying characters through the handle. A handle goes from an open call to the
 * other calls and back to EngineLdClose, which takes its address. The default driver is a
 * process-wide setting that one test changes and puts back, since the other tests share it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "services.h"
#include "settings.h"

namespace {

// Closes its handle at scope end, so a failed assertion leaks nothing. A handle that was never
// filled, such as c in the open test, is passed to the close as 0.
struct Ld {
  uint32_t h = 0;
  ~Ld() { host::EngineLdClose(&h); }
};

std::string Name(uint32_t ld) {
  char buf[32];
  return host::EngineLdGetName(ld, buf) == 0 ? buf : "?";
}

TEST(LangDrivers, DefaultIsEngineOwnedAndMayCallItselfAscii) {
  uint32_t ld = 0;
  ASSERT_EQ(host::EngineLdOpenDefault(&ld), 0);
  EXPECT_EQ(Name(ld), "VL437US0");
  uint32_t copy = ld;
  ASSERT_EQ(host::EngineLdClose(&copy), 0);
  EXPECT_EQ(copy, 0u);
  EXPECT_EQ(Name(ld), "VL437US0");  // closing it left the engine's handle open

  // With the flag true, the same driver answers to "ascii" instead of its own name. The last call
  // of the test restores the plain default.
  host::SetDefaultLangDriver("VL437US0", true);
  ASSERT_EQ(host::EngineLdOpenDefault(&ld), 0);
  EXPECT_EQ(Name(ld), "ascii");
  host::SetDefaultLangDriver("NOSUCHLD", false);
  EXPECT_EQ(host::EngineLdOpenDefault(&ld), ErrBadLanguageDriver);
  host::SetDefaultLangDriver("VL437US0", false);
}

TEST(LangDrivers, OpenByNameAndIdByte) {
  Ld a, b, c;
  ASSERT_EQ(host::EngineLdOpen("vl850ml0", &a.h), 0);
  EXPECT_EQ(Name(a.h), "VL850ML0");
  uint16_t id = 0;
  ASSERT_EQ(host::EngineLdGetId(a.h, &id), 0);
  EXPECT_GT(id, 4);
  EXPECT_LT(id, 100);
  EXPECT_NE(id, 50);
  ASSERT_EQ(host::EngineLdOpenById(id, &b.h), 0);
  EXPECT_EQ(Name(b.h), "VL850ML0");
  EXPECT_NE(a.h, b.h);  // each open is its own, closed on its own
  EXPECT_EQ(host::EngineLdOpen("NOSUCHLD", &c.h), ErrBadLanguageDriver);
  EXPECT_EQ(host::EngineLdOpen(std::string(40, 'V').c_str(), &c.h), ErrBadLanguageDriver);
  // 256 does not fit in a byte. Cut down to 8 bits it would become 0, so it must be refused as the
  // wide value it is.
  for (uint16_t unknown : {0, 3, 50, 255, 256}) EXPECT_NE(host::EngineLdOpenById(unknown, &c.h), 0) << unknown;
}

TEST(LangDrivers, NamesCompareCaseBlindWithASign) {
  Ld ld;
  ASSERT_EQ(host::EngineLdOpen("VL437US0", &ld.h), 0);
  // Handle 0 stands for no driver, and the comparison must give the same signs without one.
  for (uint32_t h : {ld.h, 0u}) {
    EXPECT_EQ(host::EngineLdCompareNames(h, "Tag_1", "TAG_1"), 0);
    EXPECT_LT(host::EngineLdCompareNames(h, "abc", "ABD"), 0);
    EXPECT_GT(host::EngineLdCompareNames(h, "b", "A"), 0);
    EXPECT_LT(host::EngineLdCompareNames(h, "AB", "abc"), 0);
  }
  char name[] = "cust_no1";
  ASSERT_EQ(host::EngineLdUpperName(ld.h, name), 0);
  EXPECT_STREQ(name, "CUST_NO1");
  EXPECT_EQ(host::EngineLdToUpper(ld.h, 'q'), 'Q');
}

TEST(LangDrivers, CharacterTestsWithAndWithoutADriver) {
  Ld ld;
  ASSERT_EQ(host::EngineLdOpen("VL437US0", &ld.h), 0);
  EXPECT_TRUE(host::EngineLdIsLetter(ld.h, 'x'));
  EXPECT_TRUE(host::EngineLdIsLetter(ld.h, 0x80));  // a letter of code page 437
  EXPECT_FALSE(host::EngineIsLetter(0x80));
  EXPECT_FALSE(host::EngineLdIsLetter(ld.h, 0));
  EXPECT_TRUE(host::EngineLdIsDigit(ld.h, '7'));
  EXPECT_TRUE(host::EngineIsDigit('0'));
  EXPECT_FALSE(host::EngineIsDigit('a'));
  EXPECT_FALSE(host::EngineLdIsLetter(0, '_'));
}

TEST(LangDrivers, DefaultCollationIsByteOrder) {
  auto collate = [](const char* a, const char* b) {
    return host::EngineLdCollate(reinterpret_cast<const uint8_t*>(a), static_cast<uint16_t>(std::strlen(a)),
                                 reinterpret_cast<const uint8_t*>(b), static_cast<uint16_t>(std::strlen(b)));
  };
  EXPECT_LT(collate("B", "a"), 0);
  EXPECT_LT(collate("ab", "abc"), 0);
  EXPECT_EQ(collate("abc", "abc"), 0);
  // Bytes compare as unsigned. As a signed char 0x80 would be -128 and would sort below 'z', which
  // is 122.
  EXPECT_GT(collate("\x80", "z"), 0);
  Ld ld;
  ASSERT_EQ(host::EngineLdOpen("VL437US0", &ld.h), 0);
  // The length is passed, so the zero byte in y is compared like the others instead of ending the
  // text.
  const uint8_t x[] = {'a', 0xFF}, y[] = {'a', 0x00};
  EXPECT_GT(host::EngineLdCompareChars(ld.h, x, y, 2), 0);
}

TEST(ValidateNameLd, LettersStartDigitsAndExtrasFollow) {
  Ld ld;
  ASSERT_EQ(host::EngineLdOpen("VL437US0", &ld.h), 0);
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"NAME_1", true}, {"\x80X", true}, {"_X", false},          {"1A", false},
      {"A-B", false},   {"", false},     {"ABCDEFGHIJK", false},
  };
  // The limit of 10 refuses the eleven-letter name. "_" is an extra that may follow but not start,
  // so "NAME_1" passes and "_X" fails, while 0x80 may start a name because the driver calls it a
  // letter.
  for (const Case& c : cases)
    EXPECT_EQ(host::EngineValidateNameLd(c.name, 0, 10, ld.h, 1, "_", 0) == 0, c.valid) << c.name;
}

}  // namespace
