/*
 * Checks how file extensions are derived from the extension of a table's data file, by kind
 * through GetExtension and by letter through CompanionExtension. GetExtension changes the caller's
 * buffer in place, so the tests also watch the bytes behind the result and the behaviour on
 * refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/file_extension.h"

namespace {

struct Case {
  uint16_t kind;
  const char* given;
  // Equal to the kind for 1 and 2, but 8 for kind 3.
  uint16_t code;
  const char* expected;
};

TEST(FileExtension, DerivesEachKindFromTheDataExtension) {
  // An empty extension or "dbf" in any case gives the standard name. Otherwise kinds 2 and 3
  // replace the third character and fill a missing second one with '_', so "Q" becomes "Q_X" and
  // "dat" becomes "daX". Four characters are left alone.
  const Case cases[] = {
      {1, "", 1, "DBF"},      {1, "dbf", 1, "DBF"},   {1, "DBF", 1, "DBF"},   {1, "Q", 1, "Q"},
      {1, "AB", 1, "AB"},     {1, "ABC", 1, "ABC"},   {1, "ABCD", 1, "ABCD"}, {2, "", 2, "MDX"},
      {2, "dbf", 2, "MDX"},   {2, "Dbf", 2, "MDX"},   {2, "Q", 2, "Q_X"},     {2, "AB", 2, "ABX"},
      {2, "ABC", 2, "ABX"},   {2, "ABCD", 2, "ABCD"}, {3, "", 8, "DBT"},      {3, "dbf", 8, "DBT"},
      {3, "DBF", 8, "DBT"},   {3, "Q", 8, "Q_T"},     {3, "AB", 8, "ABT"},    {3, "ABC", 8, "ABT"},
      {3, "ABCD", 8, "ABCD"}, {2, "dat", 2, "daX"},   {3, "DBX", 8, "DBT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " '" << c.given << "'");
    char ext[16];
    std::memset(ext, 0x7E, sizeof ext);
    std::strcpy(ext, c.given);
    uint16_t code = 0xEEEE;
    ASSERT_EQ(GetExtension(nullptr, c.kind, &code, ext), 0);
    EXPECT_EQ(code, c.code);
    EXPECT_STREQ(ext, c.expected);
    // Starts behind both the extension buffer and the given text with its NUL, since strcpy itself
    // may have written further than kExtensionSize.
    for (size_t i = std::max<size_t>(kExtensionSize, std::strlen(c.given) + 1); i < sizeof ext; ++i)
      EXPECT_EQ(ext[i], 0x7E) << "byte " << i << " written";
  }
}

TEST(FileExtension, RefusesUnknownKinds) {
  // 8 is a code that kind 3 returns, not a kind, so it is refused like the others.
  for (uint16_t kind : {0, 4, 8}) {
    char ext[8] = "ABC";
    uint16_t code = 0xEEEE;
    EXPECT_EQ(GetExtension(nullptr, kind, &code, ext), ErrInvalidType) << kind;
    EXPECT_EQ(code, 0xEEEE);
    EXPECT_STREQ(ext, "ABC");
  }
}

TEST(CompanionExtension, NamesFilesOfTablesWithoutExtension) {
  // Opening a table names its companions from its own extension, where none is a real case.
  const struct {
    const char* data;
    char letter;
    const char* expected;
  } cases[] = {
      {"", 'X', "__X"},    {"", 'T', "__T"},  {"dbf", 'X', "MDX"},
      {"DBF", 'T', "DBT"}, {"A", 'X', "A_X"}, {"ABCDE", 'T', "ABCDE"},
  };
  for (const auto& c : cases) {
    char out[8] = {};
    CompanionExtension(c.data, c.letter, out);
    EXPECT_STREQ(out, c.expected) << "'" << c.data << "' " << c.letter;
  }
}

}  // namespace
