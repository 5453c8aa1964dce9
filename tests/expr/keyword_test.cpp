/*
 * Checks the keyword table, the lookup of names and abbreviations in it, and the argument counts
 * and names kept per function number. A lookup returns the index in the table, which doubles as
 * the token kind, so moving an entry breaks the numbers expected here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "expr/keyword_table.h"

namespace {

constexpr int kBoth = KeywordFunction | KeywordOperator;

TEST(KeywordTable, IndexIsTheTokenKind) {
  EXPECT_STREQ(kKeywords[KwAnd].name, ".AND.");
  EXPECT_STREQ(kKeywords[KwNot].name, ".NOT.");
  EXPECT_STREQ(kKeywords[KwOr].name, ".OR.");
  EXPECT_STREQ(kKeywords[KwIif].name, "IIF");
  EXPECT_STREQ(kKeywords[89].name, "SUBSTR");
  EXPECT_STREQ(kKeywords[96].name, "YEAR");
  // Names must ascend strictly, which also rules out duplicates. The leading dot of an operator is
  // skipped, so .AND. sorts among the function names under A.
  for (int i = 1; i < kKeywordCount; ++i)
    EXPECT_LT(std::strcmp(kKeywords[i - 1].name + (kKeywords[i - 1].name[0] == '.'),
                          kKeywords[i].name + (kKeywords[i].name[0] == '.')),
              0)
        << i;
}

TEST(KeywordTable, ExactUpToThreeLettersPrefixFromFour) {
  struct Case {
    const char* name;
    int kind;
  } cases[] = {
      {"SUBS", 89}, {"SUBST", 89}, {"SUBSTR", 89}, {"SUBSTRX", -1}, {"SUB", -1},  {"DELE", 25}, {"LOG1", 55},
      {"LOG", 54},  {"LOG10", 55}, {"DAT", -1},    {"DATA", 21},    {"DATE", 22}, {"ABS", 0},   {"AB", -1},
      {"RECN", 74}, {"RECS", 75},  {"STR", 87},    {"STRX", -1},    {"AT", 7},    {"A", -1},    {"IIF", 43},
      {"FLDC", 37}, {"TRIM", 92},  {"RTRI", 80},   {"BITL", 11},    {"BITR", 13}, {"VERS", 95}, {"", -1},
  };
  // An exact name wins over a longer one, so LOG is 54 while LOG1 can only abbreviate LOG10.
  for (const Case& c : cases) EXPECT_EQ(LookUpKeyword(c.name, kBoth), c.kind) << c.name;
}

TEST(KeywordTable, KindMaskSelects) {
  EXPECT_EQ(LookUpKeyword(".AND.", KeywordOperator), KwAnd);
  EXPECT_EQ(LookUpKeyword(".AND.", KeywordFunction), -1);
  EXPECT_EQ(LookUpKeyword("UPPER", KeywordOperator), -1);
  EXPECT_EQ(LookUpKeyword("UPPER", KeywordFunction), 93);
  EXPECT_EQ(LookUpKeyword(".OR.", kBoth), KwOr);
  EXPECT_EQ(LookUpKeyword(".NO.", kBoth), -1);
}

// The minimum sits in the low three bits and the maximum above them: STR gives 1 + 4 * 8 = 33.
// Zero means either no arguments or no such function.
TEST(KeywordTable, ArgumentCountsPerFunctionNumber) {
  EXPECT_EQ(FunctionArgCounts(217), 1 | 4 << 3);  // STR: 1 to 4
  EXPECT_EQ(FunctionArgCounts(219), 2 | 3 << 3);  // SUBSTR: 2 to 3
  EXPECT_EQ(FunctionArgCounts(175), 0);           // PI: none
  EXPECT_EQ(FunctionArgCounts(78), 0 | 1 << 3);   // FCOUNT and FLDCOUNT share it
  EXPECT_EQ(FunctionArgCounts(1), 0);             // no function
  EXPECT_EQ(FunctionArgCounts(-1), 0);
  EXPECT_EQ(FunctionArgCounts(kFunctionCount), 0);
  EXPECT_STREQ(FunctionName(227), "RTRIM");
  EXPECT_STREQ(FunctionName(231), "UPPER");
  EXPECT_EQ(FunctionName(2), nullptr);
}

}  // namespace
