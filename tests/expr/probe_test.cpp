// Probe mode: the program runs once without a record to learn its key type and length.
#include <gtest/gtest.h>

#include "eval_fixture.h"
#include "keys/key_description.h"

namespace {

struct ProbeCase {
  const char* name;
  const char* text;
  bool bcd;
  // Zero serves as the mark for failure, so a row with 0 leaves keyLength unchecked.
  uint16_t keyType;  // 0: the probe or the description fails
  uint16_t keyLength;
};

class Probe : public EvalTest, public ::testing::WithParamInterface<ProbeCase> {};

// Evaluates the text without a record and turns the result into a key type and length.
// DescribeResult runs only when there is a result, since it takes it by reference.
TEST_P(Probe, Describes) {
  const ProbeCase& c = GetParam();
  g_eval.noRecord = g_eval.probe = true;
  const std::string result = Eval(c.text);
  uint16_t type = 0, length = 0;
  const bool described = Result() && DescribeResult(*Result(), c.bcd, &type, &length);
  // A row that must fail passes whether the evaluation or the description refuses it.
  if (c.keyType == 0) {
    EXPECT_FALSE(described) << c.text << " gave " << result;
    return;
  }
  ASSERT_TRUE(described) << c.text << " gave " << result;
  EXPECT_EQ(type, c.keyType) << c.text;
  EXPECT_EQ(length, c.keyLength) << c.text;
}

// Lengths follow the declared field widths, not the contents: NAME has 20, so NAME plus the 8
// characters of DTOS gives 28, and 'A' or 'B' plus NAME gives 21. PAID reads as false, so
// IIF(PAID, NAME, 'xy') takes the second string and gives 2. The bcd flag picks the form of a
// numeric key: QTY * 2 is 12 bytes with it and an 8-byte double without.
const ProbeCase kProbes[] = {
    {"CharacterField", "NAME", true, kKeyCharacter, 20},
    {"TrimKeepsTheWidth", "TRIM(NAME)", true, kKeyCharacter, 20},
    {"LtrimKeepsTheWidth", "LTRIM(NAME)", true, kKeyCharacter, 20},
    {"TwoFields", "UPPER(NAME) + DTOS(BIRTH)", true, kKeyCharacter, 28},
    {"SubstrOfAField", "SUBSTR(NAME, 3, 5)", true, kKeyCharacter, 5},
    {"StrOfAField", "STR(AMOUNT, 10, 2)", true, kKeyCharacter, 10},
    {"NumericFieldBcd", "QTY", true, kKeyBcd, 12},
    {"NumericFieldText", "QTY", false, kKeyNumericText, 5},
    {"NumericExpressionBcd", "QTY * 2", true, kKeyBcd, 12},
    {"NumericExpressionDouble", "QTY * 2", false, kKeyDouble, 8},
    {"DivisionByAFieldDoesNotFail", "100 / QTY", false, kKeyDouble, 8},
    {"DateField", "BIRTH", true, kKeyDate, 8},
    {"DateExpression", "BIRTH + 1", true, kKeyDate, 8},
    {"LogicalField", "PAID", true, kKeyLogical, 3},
    {"LogicalExpression", "QTY > 5", true, kKeyLogical, 1},
    {"FieldsReadAsBlank", "IIF(PAID, NAME, 'xy')", true, kKeyCharacter, 2},
    {"IifOfTwoStringsAndAField", "IIF(PAID, 'A', 'B') + NAME", true, kKeyCharacter, 21},
    {"CenteredField", "CENTER(NAME, 30)", true, kKeyCharacter, 30},
    {"PaddedNumber", "STR(QTY, 8, 0, '0')", true, kKeyCharacter, 8},
    {"NumericFunctionBcd", "ROUND(AMOUNT, 0)", true, kKeyBcd, 12},
    {"LogarithmOfAField", "LOG(QTY)", false, kKeyDouble, 8},
    {"DateFunction", "CTOD(DTOC(BIRTH))", true, kKeyDate, 8},
    {"LogicalFunction", "ISBLANK(NAME)", true, kKeyLogical, 1},
    {"MemoLengthInAKey", "LEN(NOTES)", true, 0, 0},
    {"MemoField", "NOTES", true, 0, 0},
    {"MemoValue", "UPPER(NOTES)", true, 0, 0},
    {"MemoInAConcatenation", "NAME + NOTES", true, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Keys, Probe, ::testing::ValuesIn(kProbes),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the values that fields take in a probe. Numeric fields read as 10, which is why 100 / QTY
// and LOG(QTY) above succeed where a zero would not do.
TEST_F(EvalTest, ProbeValues) {
  g_eval.noRecord = g_eval.probe = true;
  EXPECT_EQ(Eval("QTY + 0"), "int 10");
  EXPECT_EQ(Eval("AMOUNT + 0"), "float 10");
  EXPECT_EQ(Eval("BIRTH + 0"), "date blank");
  EXPECT_EQ(Eval("PAID .OR. .F."), "false");
  EXPECT_EQ(Eval("UPPER(NOTES)"), "error 32");
  EXPECT_EQ(Eval("DELETED()"), "false");
  EXPECT_EQ(Eval("STR(QTY)"), "str '        10'");
}

}  // namespace
