/*
 * Checks when two expression texts count as the same program. SameProgram takes both texts with
 * the fixture's environment and answers 1 or 0. Spelling, blanks, abbreviations and aliases may
 * differ, but constants, their types, fields and grouping may not. Each pair is asked in both
 * orders, so the answer must be symmetric.
 */
#include <gtest/gtest.h>

#include <string>

#include "expr/compiler.h"
#include "expr_fixture.h"

namespace {

struct PairCase {
  const char* name;
  const char* a;
  const char* b;
  int same;
};

class SameProgramTest : public ExprTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(SameProgramTest, Answers) {
  const PairCase& c = GetParam();
  EXPECT_EQ(SameProgram(c.a, c.b, Env()), c.same) << c.a << " | " << c.b;
  EXPECT_EQ(SameProgram(c.b, c.a, Env()), c.same) << c.b << " | " << c.a;
}

// 'A'+'BC' and 'AB'+'C' hold the same characters in a row, so the boundaries of the strings have
// to count as well. Two texts that fail to compile give 0 even when they are identical.
const PairCase kPairs[] = {
    {"SameTextWithAString", "UPPER(NAME)='AB'", "UPPER(NAME)='AB'", 1},
    {"BlanksAndCase", "UPPER(NAME)='AB'", "upper( name )= 'AB'", 1},
    {"Abbreviation", "SUBSTR(NAME,1,3)", "subs(NAME, 1, 3)", 1},
    {"QuotesOfAString", "NAME='AB'", "NAME=[AB]", 1},
    {"AliasIgnored", "T->QTY + 1", "QTY+1", 1},
    {"SameDateWrittenTwoWays", "BIRTH > {12/31/94}", "BIRTH>{12-31-1994}", 1},
    {"TrueWrittenTwoWays", "PAID = .T.", "PAID=.y.", 1},
    {"SharedFunctionNumber", "TRIM(NAME)", "RTRIM(NAME)", 1},
    {"DifferentString", "NAME='AB'", "NAME='AC'", 0},
    {"StringOfOtherLength", "NAME='AB'", "NAME='ABC'", 0},
    {"StringCase", "NAME='AB'", "NAME='ab'", 0},
    {"SameTextsInOtherPlaces", "NAME='A'+'BC'", "NAME='AB'+'C'", 0},
    {"IntegerAgainstFloat", "QTY+1", "QTY+1.0", 0},
    {"DifferentInteger", "QTY+1", "QTY+2", 0},
    {"DifferentFloat", "RATE*1.5", "RATE*1.25", 0},
    {"DifferentDate", "BIRTH>{12/31/94}", "BIRTH>{12/30/94}", 0},
    {"DifferentLogical", "PAID=.T.", "PAID=.F.", 0},
    {"DifferentField", "QTY", "AMOUNT", 0},
    {"DifferentOperator", "X+Y", "X-Y", 0},
    {"DifferentGrouping", "X+Y*Z", "(X+Y)*Z", 0},
    {"ArgumentCount", "STR(X)", "STR(X,5)", 0},
    {"EitherFails", "NAME", "NOSUCH", 0},
    {"BothFail", "(", "(", 0},
};
INSTANTIATE_TEST_SUITE_P(Pairs, SameProgramTest, ::testing::ValuesIn(kPairs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
