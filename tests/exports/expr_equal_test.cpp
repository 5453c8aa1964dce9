// Comparing expression texts: ENX_ISEXPREQUAL and an object's own comparison callback.
#include <string>

#include "expression_fixture.h"

namespace {

struct EqualCase {
  const char* name;
  const char* text1;
  const char* text2;
  uint16_t equal;
};

class TextComparison : public ExpressionObjectTest, public ::testing::WithParamInterface<EqualCase> {};

// Both argument orders are checked, so a case also fails if the answer depends on which text comes
// first.
TEST_P(TextComparison, IsExprEqual) {
  ASSERT_NE(MustBuild("NAME"), nullptr);  // its field names are the ones in use
  const EqualCase& c = GetParam();
  EXPECT_EQ(ENX_ISEXPREQUAL(c.text1, c.text2), c.equal);
  EXPECT_EQ(ENX_ISEXPREQUAL(c.text2, c.text1), c.equal);
}

// Blanks between tokens, quote style, letter case of names and a shortened function name leave two
// texts equal. Another constant, field or operand order does not, even where the value would be
// the same, as with 1 + SALARY. A text that does not compile equals nothing, itself included: "1
// +" against "1 +" answers 0.
const EqualCase kEqualCases[] = {
    {"BlanksBetweenTokens", "'ab'+'c'", "  'ab' +   'c' ", 1},
    {"SameStringConstant", "'abc'", "\"abc\"", 1},
    {"LetterCaseOfNames", "upper(name)", "UPPER(NAME)", 1},
    {"AbbreviatedFunction", "UPPER(NAME)", "UPPE(NAME)", 1},
    {"OtherStringConstant", "'ab'", "'ac'", 0},
    {"OtherStringLength", "'ab'", "'ab '", 0},
    {"OtherNumber", "SALARY + 1", "SALARY + 2", 0},
    {"OtherOrder", "1 + SALARY", "SALARY + 1", 0},
    {"OtherField", "UPPER(NAME)", "UPPER(NOTES)", 0},
    {"FirstDoesNotCompile", "UPPER(", "UPPER(NAME)", 0},
    {"NeitherCompiles", "1 +", "1 +", 0},
    {"UnknownField", "NOSUCH", "NOSUCH", 0},
};

INSTANTIATE_TEST_SUITE_P(Exports, TextComparison, ::testing::ValuesIn(kEqualCases),
                         [](const ::testing::TestParamInfo<EqualCase>& info) { return std::string(info.param.name); });

TEST_F(ExpressionObjectTest, NullTextsAreNotEqual) {
  EXPECT_EQ(ENX_ISEXPREQUAL(nullptr, "1"), 0);
  EXPECT_EQ(ENX_ISEXPREQUAL("1", nullptr), 0);
  ExpressionObject* object = MustBuild("1");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->exprEqual(object, nullptr), 0);
}

// The object must compare with the field names it was built with. Building FULLNAME puts other
// names in use, so the answers of 1 below depend on the object having kept NAME.
TEST_F(ExpressionObjectTest, ObjectComparesWithItsOwnTextAndFields) {
  ExpressionObject* object = MustBuild("UPPER(NAME) + DTOS(BORN)");
  ASSERT_NE(object, nullptr);
  // Another object with other field names is the one used last.
  fields_[0] = RecordField("FULLNAME", 0x201, 20, 0, 1, 1);
  ASSERT_NE(MustBuild("FULLNAME"), nullptr);
  EXPECT_EQ(object->exprEqual(object, "upper( name )+dtos(born)"), 1);
  EXPECT_EQ(object->exprEqual(object, "UPPER(NAME) + DTOS(BORN) "), 1);
  EXPECT_EQ(object->exprEqual(object, "UPPER(NAME) + DTOC(BORN)"), 0);
  EXPECT_EQ(object->exprEqual(object, "DTOS(BORN) + UPPER(NAME)"), 0);
  // FULLNAME is known to the later object only, so this text does not compile against the object's
  // own names.
  EXPECT_EQ(object->exprEqual(object, "UPPER(FULLNAME) + DTOS(BORN)"), 0);
  EXPECT_EQ(object->exprEqual(object, "UPPER(NAME"), 0);
}

}  // namespace
