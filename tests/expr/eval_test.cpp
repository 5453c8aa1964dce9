/*
 * Runs tables of expression texts through Eval and compares the printed result and the warning
 * left in g_eval. An error ends the evaluation and appears as "error" with its number, whereas a
 * warning accompanies a usable result, such as the empty string of SUBSTR past the end. Computed
 * results print as values, but a bare field, or a field that decides a logical operator, prints as
 * a reference. The tests after the tables change the record, the context or the stack by hand and
 * evaluate repeatedly on one engine.
 */
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"
#include "expr/value_stack.h"

TEST_P(Evaluates, To) {
  const EvalCase& c = GetParam();
  if (c.field) SetField(c.field, c.fieldText);
  EXPECT_EQ(Eval(c.text), c.result) << c.text;
  // SetUp gives each row a fresh context, so a warning seen here stems from this one evaluation; a
  // row that names none expects ExprOk.
  EXPECT_EQ(g_eval.warning, c.warning) << c.text;
}

// Stands outside the namespace below because the header declares it globally for the files that
// instantiate Evaluates. Row names have to be unique within their group, not across groups.
std::string EvalCaseName(const ::testing::TestParamInfo<EvalCase>& info) { return info.param.name; }

namespace eval_test {
namespace {

// The record: NAME 'Smith', AMOUNT 123.45 (N 10.2), QTY 42 (N 5), BIRTH 1994-01-31, PAID T,
// RATE 2.5 (F 12.4), A T, B F, C t, X 7, Y 3, Z -2 (N 4), record number 7.
const EvalCase kFields[] = {
    {"FieldStaysAReference", "QTY", "ref QTY"},
    {"NarrowNumericFieldIsAnInteger", "QTY + 0", "int 42"},
    {"NumericFieldWithDecimalsIsAFloat", "AMOUNT + 0", "float 123.45"},
    {"FloatFieldIsAFloat", "RATE * 2", "float 5"},
    {"NegativeField", "Z * 1", "int -2"},
    {"CharacterFieldKeepsItsBlanks", "NAME + '|'", "str 'Smith               |'"},
    {"DateField", "BIRTH + 0", "date 19940131"},
    {"LogicalFieldLowerCase", "C .AND. .T.", "true"},
    {"MemoFieldIsEmpty", "NOTES + 'x'", "str 'x'"},
    {"KeywordNamedField", "DATE", "ref DATE"},
};
// A bare field comes back as a reference, so the rows that test its value add 0, multiply by 1 or
// append a text to force it to be read. QTY then gives an integer and AMOUNT, which has decimals,
// a float.
INSTANTIATE_TEST_SUITE_P(Fields, Evaluates, ::testing::ValuesIn(kFields), EvalCaseName);

// Integer results that leave 32 bits become floats: 100000 * 100000 is 1e+10. Division by zero and
// an overflowing power give 1.67e+308 without a warning, while 0 ** 0 and a fractional power of a
// negative number give the same value with ExprMathDomain. 2 ** 3 ** 2 is (2 ** 3) ** 2 = 64;
// grouping from the right would give 512.
const EvalCase kArithmetic[] = {
    {"IntegerSum", "X + Y", "int 10"},
    {"IntegerOverflowBecomesFloat", "2147483647 + 1", "float 2147483648"},
    {"ProductOverflowBecomesFloat", "100000 * 100000", "float 1e+10"},
    {"IntegerProduct", "X * Y", "int 21"},
    {"DivisionIsFloat", "X / 2", "float 3.5"},
    {"DivisionByZero", "1 / 0", "float 1.67e+308"},
    {"DivisionByZeroGoesOn", "1 / 0 > 5", "true"},
    {"PowerIsLeftAssociative", "2 ** 3 ** 2", "float 64"},
    {"NegativeBaseFractionalExponent", "(0 - 8) ** 0.5", "float 1.67e+308", ExprMathDomain},
    {"ZeroToTheZero", "0 ** 0", "float 1.67e+308", ExprMathDomain},
    {"PowerOverflow", "10 ** 99999", "float 1.67e+308"},
    {"Negation", "-QTY", "int -42"},
    {"NegationOfTheSmallestInteger", "-(0 - 2147483647 - 1)", "float 2147483648"},
    {"DatePlusNumber", "{01/31/94} + 1", "date 19940201"},
    {"NumberPlusDate", "1.9 + {01/31/94}", "date 19940201"},
    {"DateMinusDate", "{01/31/94} - {01/01/94}", "int 30"},
    {"DateMinusNumber", "BIRTH - 31", "date 19931231"},
    {"BlankDateMinusDate", "{} - {01/01/94}", "int 0"},
    {"BlankDatePlusNumber", "{} + 1", "date blank"},
    {"DateBeyondThe32BitDays", "{01/01/94} + 2147483000", "date blank"},
    {"Concatenation", "'ab  ' + 'cd'", "str 'ab  cd'"},
    {"BlanksMoveToTheEnd", "'ab  ' - 'cd'", "str 'abcd  '"},
    {"TrimmedFieldConcatenation", "TRIM(NAME) - ', ' + 'x'", "str 'Smith, x'"},
};
// In date sums the fraction is dropped, so 1.9 days count as 1. {01/01/94} is day 2449354; adding
// 2147483000 gives 2149932354, beyond the largest 32-bit value 2147483647, hence the blank date.
// For strings, minus moves the left operand's trailing blanks to the end of the result.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Evaluates, ::testing::ValuesIn(kArithmetic), EvalCaseName);

// Float equality has a tolerance: sixteen decimal places of 1/3 are close enough, fifteen are not.
// With the exact flag as SetUp leaves it, = ignores the blanks that pad a field but does not
// accept a prefix. The blank date sorts last because kBlankDate is greater than the real day
// numbers.
const EvalCase kComparisons[] = {
    {"IntegersCompare", "X > Y", "true"},
    {"FieldAgainstConstant", "QTY = 42", "true"},
    {"NegativeField", "Z < 0", "true"},
    {"SixteenPlacesAreEqual", "1/3 = 0.3333333333333333", "true"},
    {"FifteenPlacesDiffer", "1/3 = 0.333333333333333", "false"},
    {"FloatAgainstInteger", "AMOUNT > 123", "true"},
    {"NegativeFloats", "0 - 1.5 < 0 - 1.25", "true"},
    {"FloatSignsDiffer", "0 - 0.5 < 0.25", "true"},
    {"ZeroAgainstNegative", "0 > 0 - 0.001", "true"},
    {"ExactPaddedEqual", "NAME = 'Smith'", "true"},
    {"ExactPrefixDiffers", "NAME = 'Smi'", "false"},
    {"DoubleEqualIsExact", "NAME == 'Smi'", "false"},
    {"StringOrder", "'abc' < 'abd'", "true"},
    {"DateFieldAgainstLiteral", "BIRTH = {01/31/94}", "true"},
    {"DateOrder", "BIRTH < {02/01/94}", "true"},
    {"BlankDateSortsLast", "{} > BIRTH", "true"},
    {"LogicalFieldAgainstConstant", "PAID = .T.", "true"},
    {"FalseBeforeTrue", ".F. < .T.", "true"},
    {"NotEqual", "X # Y", "true"},
    {"Contains", "'b' $ 'abc'", "true"},
    {"EmptyIsNotContained", "'' $ 'abc'", "false"},
    {"LongerIsNotContained", "'abcd' $ 'abc'", "false"},
    {"ContainedInAField", "'mit' $ NAME", "true"},
    {"NothingIsInAMemo", "'x' $ NOTES", "false"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, Evaluates, ::testing::ValuesIn(kComparisons), EvalCaseName);

// .AND. and .OR. leave the operand that decided the result, not a new logical: A .AND. B .AND. C
// stops at B, which is false, and yields its reference. The unchosen IIF branch 'x' + 1 would
// raise error 163 if it ran. In the last row .NOT. covers B alone; if it covered B .OR. C, the
// result would be false.
const EvalCase kLogic[] = {
    {"AndOfRelations", "QTY > 40 .AND. PAID", "ref PAID"},
    {"OrLeavesTheFirstTrueOperand", "A .OR. B", "ref A"},
    {"OrLeavesTheLastOperand", "B .OR. B", "ref B"},
    {"AndStopsAtTheFirstFalse", "A .AND. B .AND. C", "ref B"},
    {"Not", ".NOT. PAID", "false"},
    {"IifTrue", "IIF(PAID, 'yes', 'no')", "str 'yes'"},
    {"IifFalse", "IIF(B, 1, 2)", "int 2"},
    {"IifRunsOnlyTheChosenBranch", "IIF(A, 1, 'x' + 1)", "int 1"},
    {"NotThenOr", "A = .NOT. B .OR. C", "true"},
};
INSTANTIATE_TEST_SUITE_P(Logic, Evaluates, ::testing::ValuesIn(kLogic), EvalCaseName);

// Positions count from 1, and lengths past the end are cut, though LEFT with 40000 is an error.
// SUBSTR starting past the end warns, while a count of 0 gives the same empty string silently. STR
// defaults to width 10, and widths 0 and 21 give an empty string with a warning. DTOS answers
// eight blanks for a BC date, as for the blank date.
const EvalCase kFunctions[] = {
    {"Upper", "UPPER(TRIM(NAME))", "str 'SMITH'"},
    {"UpperKeepsTheWidth", "UPPER(NAME)", "str 'SMITH               '"},
    {"Lower", "LOWER('AbC')", "str 'abc'"},
    {"Ltrim", "LTRIM('  a ')", "str 'a '"},
    {"Rtrim", "RTRIM('  a ')", "str '  a'"},
    {"Left", "LEFT('abc', 2)", "str 'ab'"},
    {"LeftBeyondTheEnd", "LEFT('abc', 9)", "str 'abc'"},
    {"LeftNegative", "LEFT('abc', -1)", "str ''"},
    {"LeftTooLong", "LEFT('abc', 40000)", "error 181"},
    {"Right", "RIGHT('abc', 2)", "str 'bc'"},
    {"Substr", "SUBSTR('abcdef', 2, 3)", "str 'bcd'"},
    {"SubstrToTheEnd", "SUBSTR('abcdef', 5)", "str 'ef'"},
    {"SubstrPastTheEnd", "SUBSTR('abc', 4)", "str ''", ExprMathDomain},
    {"SubstrCountZero", "SUBSTR('abc', 2, 0)", "str ''"},
    {"SubstrCountCut", "SUBSTR('abc', 2, 10)", "str 'bc'"},
    {"SubstrOfAField", "SUBSTR(NAME, 2, 3)", "str 'mit'"},
    {"StrOfAField", "STR(QTY)", "str '        42'"},
    {"StrOfAFieldRounds", "STR(AMOUNT, 10, 1)", "str '     123.5'"},
    {"StrOfAFloat", "STR(3.14159, 10, 2)", "str '      3.14'"},
    {"StrFill", "STR(5, 3, 0, '0')", "str '005'"},
    {"StrWidthZero", "STR(1, 0)", "str ''", ExprMathDomain},
    {"StrWidthTooLarge", "STR(1, 21)", "str ''", ExprMathDomain},
    {"StrOfAString", "STR('a')", "error 163"},
    {"Dtos", "DTOS(BIRTH)", "str '19940131'"},
    {"DtosOfALiteral", "DTOS({12/31/94})", "str '19941231'"},
    {"DtosOfTheBlankDate", "DTOS({})", "str '        '"},
    {"DtosOfABcDate", "DTOS({1/1/001 BC})", "str '        '"},
    {"Dtoc", "DTOC(BIRTH)", "str '01/31/94'"},
    {"DtocOfALiteral", "DTOC({12/31/1994})", "str '12/31/94'"},
    {"Recno", "RECNO()", "int 7"},
    {"RecnoWithAnAlias", "RECNO(1)", "int 7"},
    {"NotDeleted", "DELETED()", "false"},
    {"KeyOfTwoFields", "UPPER(NAME) + DTOS(BIRTH)", "str 'SMITH               19940131'"},
    {"AliasIsUnsupported", "ALIAS()", "error 1"},
};
INSTANTIATE_TEST_SUITE_P(Functions, Evaluates, ::testing::ValuesIn(kFunctions), EvalCaseName);

// The error number depends on the operator as well as on the operand types: 'a' + 1 gives 163 but
// 'a' - 1 gives 188, and for a date with a string it is the other way round.
const EvalCase kErrors[] = {
    {"NegateAString", "-'a'", "error 163"},
    {"StringPlusNumber", "'a' + 1", "error 163"},
    {"NumberPlusString", "1 + 'a'", "error 163"},
    {"DatePlusString", "{01/01/94} + 'a'", "error 188"},
    {"DatePlusDate", "BIRTH + BIRTH", "error 188"},
    {"LogicalPlusNumber", ".T. + 1", "error 188"},
    {"NumberMinusDate", "1 - {01/01/94}", "error 163"},
    {"StringMinusNumber", "'a' - 1", "error 188"},
    {"DateMinusString", "{01/01/94} - 'a'", "error 163"},
    {"MultiplyStrings", "'a' * 2", "error 163"},
    {"StringAgainstNumber", "'a' < 1", "error 163"},
    {"NumberAgainstString", "1 < 'a'", "error 163"},
    {"DateAgainstNumber", "BIRTH = 1", "error 163"},
    {"LogicalAgainstString", "PAID = 'T'", "error 163"},
    {"AndOfANumber", "1 .AND. A", "error 163"},
    {"NotOfAString", ".NOT. NAME", "error 163"},
    {"IifOfANumber", "IIF(1, 2, 3)", "error 163"},
    {"ContainsInANumber", "'a' $ 1", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Errors, Evaluates, ::testing::ValuesIn(kErrors), EvalCaseName);

TEST_F(EvalTest, ExactFlagOffComparesOverTheRightLength) {
  // Eval does not reset the context, so the flag holds for both evaluations. The = now compares
  // just the three characters of the right operand.
  g_eval.exact = false;
  EXPECT_EQ(Eval("NAME = 'Smi'"), "true");
  EXPECT_EQ(Eval("NAME == 'Smi'"), "false");
}

TEST_F(EvalTest, DeletedRecord) {
  record_[0] = '*';
  EXPECT_EQ(Eval("DELETED()"), "true");
  // The deletion mark is still in the record's first byte, but without a record it no longer
  // counts.
  g_eval.noRecord = true;
  EXPECT_EQ(Eval("DELETED()"), "false");
}

TEST_F(EvalTest, WithoutARecordFieldsAreBlank) {
  g_eval.noRecord = true;
  EXPECT_EQ(Eval("QTY + 0"), "int 0");
  EXPECT_EQ(Eval("NAME + '|'"), "str '                    |'");
  EXPECT_EQ(Eval("BIRTH + 0"), "date blank");
  EXPECT_EQ(Eval("PAID .OR. .F."), "false");
}

TEST_F(EvalTest, BlankAndDamagedFieldTexts) {
  SetField("QTY", "");
  SetField("BIRTH", "");
  EXPECT_EQ(Eval("QTY + 0"), "int 0");
  EXPECT_EQ(Eval("BIRTH + 0"), "date blank");
  EXPECT_EQ(Eval("STR(QTY, 3)"), "str '  0'");
  // Reading stops at the first character that is not part of the number.
  SetField("QTY", "1x2");
  EXPECT_EQ(Eval("QTY + 0"), "int 1");
}

TEST_F(EvalTest, FieldsBeyondTheRecordFail) {
  record_.resize(40);  // QTY still fits, BIRTH does not
  // The bound is checked for the field being read, so a short record does not spoil the fields
  // that still fit.
  EXPECT_EQ(Eval("QTY + 0"), "int 42");
  EXPECT_EQ(Eval("BIRTH + 0"), "error 167");
}

TEST_F(EvalTest, ErrorsLeaveTheStackAsItWas) {
  // When the product fails, the sum X + Y + Z = 8 is still waiting on the stack below its
  // operands.
  EXPECT_EQ(Eval("X + Y + Z + ('a' * 2)"), "error 163");
  EXPECT_EQ(StackDepth(), 0u);
  EXPECT_EQ(Eval("X + Y"), "int 10");
  EXPECT_EQ(StackDepth(), 0u);
}

// The longest chain the compiler accepts holds far fewer cells than the stack; with the stack
// nearly full already, the chain overflows it, the error comes back, the stack is as it was
// and the same text evaluates once there is room.
TEST_F(EvalTest, StackOverflowInADeepExpressionIsReportedAndLeavesTheEngineUsable) {
  // Each opened parenthesis leaves one operand waiting on the stack: 61 cells at the deepest.
  const std::string deep = [] {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "X+(";
    return text + "X" + std::string(60, ')');
  }();
  // This leaves 30 free cells, fewer than the 61 the expression needs at its deepest.
  const size_t filled = kMaxStackCells - 30;
  for (size_t i = 0; i < filled; ++i) Push(MakeInteger(0));
  EXPECT_EQ(Eval(deep), "error 146");
  // The failed evaluation removes its own cells and not the ones that were there before it.
  EXPECT_EQ(StackDepth(), filled);
  Unwind(0);
  // The 61 occurrences of X are 7 each, which makes 427.
  EXPECT_EQ(Eval(deep), "int 427");
  EXPECT_EQ(StackDepth(), 0u);
}

}  // namespace
}  // namespace eval_test
