/*
 * Checks the expression compiler by what it emits: a text is compiled, the program is listed as
 * readable instructions, and the listing is compared with the expected one. Tables of cases cover
 * precedence, operands, typical index keys and error codes. The remaining tests try the limits on
 * program size, token count and nesting, then the byte layout of constants in the work area and in
 * the packed copy. Tests that look into buffer_ read what the latest compilation left there, so
 * they must do so before compiling anything else.
 */
#include "expr/compiler.h"

#include <gtest/gtest.h>

#include <string>

#include "expr/julian_date.h"
#include "expr_disassembler.h"
#include "expr_fixture.h"

namespace {

using CompilerTest = ExprTest;

// A string constant of n letters.
std::string Quoted(size_t n) {
  // The count excludes the quotes: two extra characters are made and then overwritten with them.
  std::string s(n + 2, 'a');
  s.front() = s.back() = '\'';
  return s;
}

struct ProgramCase {
  const char* name;
  const char* text;
  // The number after @ is a byte offset into the code. Fields, constants, calls, argc and jumps
  // take four bytes each; operators, endlog, iifend and end take two. In "A .AND. B .OR. C" field
  // A is at 0, and at 4, field B at 8 and endlog at 12, so the and jumps to 14, just past its
  // endlog. The or at 14, field C at 18 and endlog at 22 give the target 24.
  const char* program;
};

class EmittedProgram : public ExprTest, public ::testing::WithParamInterface<ProgramCase> {};

// Comparing whole listings pins instruction order and jump targets together, so a change in the
// size of one instruction shows up in cases with .AND., .OR. or IIF.
TEST_P(EmittedProgram, Is) { EXPECT_EQ(Program(GetParam().text), GetParam().program) << GetParam().text; }

// Each binary level is left-associative and binds tighter than the one before it.
const ProgramCase kPrecedence[] = {
    {"OrIsLowest", "A .OR. B .AND. C", "field A; or @24; field B; and @22; field C; endlog; endlog; end"},
    {"OrChainsJumpPastOneEndLogical", "A .OR. B .OR. C", "field A; or @22; field B; or @22; field C; endlog; end"},
    {"AndBindsTighterThanOr", "A .AND. B .OR. C", "field A; and @14; field B; endlog; or @24; field C; endlog; end"},
    {"AndChain", "A .AND. B .AND. C", "field A; and @22; field B; and @22; field C; endlog; end"},
    {"NotBindsTighterThanAnd", ".NOT. A .AND. B", "field A; not; and @16; field B; endlog; end"},
    {"NotOfNot", ".NOT. .NOT. A", "field A; not; not; end"},
    {"NotTakesTheRestAfterARelation", "A = .NOT. B .OR. C", "field A; field B; not; or @20; field C; endlog; =; end"},
    {"RelationBindsTighterThanNot", ".NOT. X > Y", "field X; field Y; >; not; end"},
    {"RelationsAreLeftAssociative", "X > Y < Z", "field X; field Y; >; field Z; <; end"},
    {"EveryRelation", "X<Y<=Z>=X==Y<>Z$X=Y#Z",
     "field X; field Y; <; field Z; <=; field X; >=; field Y; ==; field Z; <>; field X; $; field Y; =; "
     "field Z; <>; end"},
    {"SumBindsTighterThanRelation", "X + Y > Z", "field X; field Y; +; field Z; >; end"},
    {"SubtractionIsLeftAssociative", "X - Y - Z", "field X; field Y; -; field Z; -; end"},
    {"ProductBindsTighterThanSum", "X + Y * Z", "field X; field Y; field Z; *; +; end"},
    {"DivisionIsLeftAssociative", "X / Y * Z", "field X; field Y; /; field Z; *; end"},
    {"PowerBindsTighterThanProduct", "X * Y ** Z", "field X; field Y; field Z; **; *; end"},
    {"PowerIsLeftAssociative", "2 ** 3 ^ 2", "int 2; int 3; **; int 2; **; end"},
    {"NegationBindsTighterThanPower", "-X ** Y", "field X; neg; field Y; **; end"},
    {"UnaryPlusEmitsNothing", "+X - -Y", "field X; field Y; neg; -; end"},
    {"ParenthesesGroup", "(X + Y) * Z", "field X; field Y; +; field Z; *; end"},
    {"ParenthesesInsidePower", "X ** (Y ** Z)", "field X; field Y; field Z; **; **; end"},
};
INSTANTIATE_TEST_SUITE_P(Precedence, EmittedProgram, ::testing::ValuesIn(kPrecedence),
                         [](const auto& info) { return std::string(info.param.name); });

// In an IIF the first jump leads to the third argument and the second to iifend itself, not past
// it: field A at 0, iif at 4, X at 8, jump at 12, Y at 16, iifend at 20. Functions with a variable
// argument count get an argc even when it is 0, as RECNO() does, while DATE() gets none. Numbers
// of up to eight digits are integers and nine digits make a float. With an exponent the value
// decides, so 1.5E3 is the integer 1500 and 25E-1 the float 2.5. Blank dates become 2147483647,
// the largest 32-bit signed integer.
const ProgramCase kOperands[] = {
    {"SemicolonEndsTheText", "NAME;anything at all", "field NAME; end"},
    {"FieldNamesAreCaseBlind", "name + Name", "field NAME; field NAME; +; end"},
    {"KeywordWithoutParenthesesIsAField", "DATE + RECN", "field DATE; field RECN; +; end"},
    {"AliasIsSkipped", "X->NAME", "field NAME; end"},
    {"AliasBeforeAKeywordNamedField", "t->date", "field DATE; end"},
    {"NameInColons", ":qty: * 2", "field QTY; int 2; *; end"},
    {"FixedArgumentCountHasNoArgc", "UPPER(NAME)", "field NAME; call UPPER; end"},
    {"VariableArgumentCountGetsArgc", "STR(X)", "field X; argc 1; call STR; end"},
    {"AbbreviatedFunction", "subs(name,1,3)", "field NAME; int 1; int 3; argc 3; call SUBSTR; end"},
    {"NoArguments", "DATE()", "call DATE; end"},
    {"OptionalArgumentLeftOut", "RECNO()", "argc 0; call RECNO; end"},
    {"SharedFunctionNumber", "TRIM(NAME)+RTRIM(NAME)", "field NAME; call RTRIM; field NAME; call RTRIM; +; end"},
    {"NestedCalls", "UPPER(SUBSTR(NAME,2))", "field NAME; int 2; argc 2; call SUBSTR; call UPPER; end"},
    {"Iif", "IIF(A,X,Y)", "field A; iif @16; field X; jump @20; field Y; iifend; end"},
    {"IifInsideASum", "1+IIF(A,X,Y)", "int 1; field A; iif @20; field X; jump @24; field Y; iifend; +; end"},
    {"Logicals", ".T. .OR. .n.", "true; or @14; false; endlog; end"},
    {"Strings", "'ab' + \"c'd\"", "str 'ab'; str 'c'd'; +; end"},
    {"EmptyString", "''", "str ''; end"},
    {"BracketStringKeepsItsText", "[ it's \"so\" ]", "str ' it's \"so\" '; end"},
    {"DateLiteral", "{12/31/94}", "date 2449718; end"},
    {"BlankDateLiteral", "{}", "date 2147483647; end"},
    {"ZerosDateLiteralIsBlank", "{00/00/00}", "date 2147483647; end"},
    {"SeparatorsDateLiteralIsBlank", "{  /  /  }", "date 2147483647; end"},
    {"LeapDayDateLiteral", "{02/29/2000}", "date 2451604; end"},
    {"BcDateLiteral", "{12/31/0001 BC}", "date 1721059; end"},
    {"SevenDigitsAreAnInteger", "1234567", "int 1234567; end"},
    {"EightDigitsAreAnInteger", "12345678", "int 12345678; end"},
    {"NineDigitsAreAFloat", "123456789", "float 123456789; end"},
    {"DecimalsMakeAFloat", "1.0", "float 1; end"},
    {"ExponentGivesAnInteger", "1E3", "int 1000; end"},
    {"ExponentTruncated", "1.5E3 + 25E-1", "int 1500; float 2.5; +; end"},
    {"TrailingPointIsAnInteger", "12.", "int 12; end"},
};
INSTANTIATE_TEST_SUITE_P(Operands, EmittedProgram, ::testing::ValuesIn(kOperands),
                         [](const auto& info) { return std::string(info.param.name); });

// Index keys and conditions of the kinds tables use.
const ProgramCase kExamples[] = {
    {"UpperKey", "UPPER(NAME)", "field NAME; call UPPER; end"},
    {"KeyOfTwoFields", "UPPER(NAME)+DTOS(BIRTH)", "field NAME; call UPPER; field BIRTH; call DTOS; +; end"},
    {"NumberAndTextKey", "STR(AMOUNT,10,2)+NAME", "field AMOUNT; int 10; int 2; argc 3; call STR; field NAME; +; end"},
    {"Deleted", "DELETED()", "argc 0; call DELETED; end"},
    {"NotDeleted", ".NOT. DELETED()", "argc 0; call DELETED; not; end"},
    {"TextAndNumberCondition", "NAME = 'SMITH' .AND. QTY > 30",
     "field NAME; str 'SMITH'; =; and @26; field QTY; int 30; >; endlog; end"},
    {"DateTextOrLogical", "DTOS(BIRTH) >= '19940101' .OR. PAID",
     "field BIRTH; call DTOS; str '19940101'; >=; or @24; field PAID; endlog; end"},
    {"DateArithmetic", "BIRTH + 30 > {01/01/95}", "field BIRTH; int 30; +; date 2449719; >; end"},
    {"Arithmetic", "AMOUNT * 2 + QTY / 4 - 1", "field AMOUNT; int 2; *; field QTY; int 4; /; +; int 1; -; end"},
    {"Concatenation", "NAME + 'x' - NAME", "field NAME; str 'x'; +; field NAME; -; end"},
    {"Containment", "'MI' $ UPPER(NAME) .AND. .NOT. DELETED()",
     "str 'MI'; field NAME; call UPPER; $; and @30; argc 0; call DELETED; not; endlog; end"},
};
INSTANTIATE_TEST_SUITE_P(Examples, EmittedProgram, ::testing::ValuesIn(kExamples),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  const char* text;
  ExprError error;
};

class CompileError : public ExprTest, public ::testing::WithParamInterface<ErrorCase> {};

// The text is added to the failure message because several cases differ only in a character or a
// blank.
TEST_P(CompileError, Is) { EXPECT_EQ(Error(GetParam().text), GetParam().error) << GetParam().text; }

// The code depends on where the parser stops. Text left over after a complete expression is
// ExprExtraText, as in "A B", and .NOT. after an operand counts as such text because it is only a
// prefix. A missing operand at the end is ExprBadOperand, but an empty text or "()" is ExprSyntax.
// For an IIF with stray text the closing parenthesis decides: "IIF(A,X,Y Z)" is a syntax error,
// and the same text without the parenthesis reports the missing close. Dates are checked against
// the calendar, so 02/29/1900 fails where 02/29/2000 compiles.
const ErrorCase kErrors[] = {
    {"Empty", "", ExprSyntax},
    {"Blank", "   ", ExprSyntax},
    {"StartsWithSemicolon", ";NAME", ExprSyntax},
    {"TwoOperands", "A B", ExprExtraText},
    {"NotAfterAnOperand", ".NOT. A .NOT. B", ExprExtraText},
    {"UnknownFunction", "XYZ(1)", ExprBadOperand},
    {"ThreeLettersAreNoAbbreviation", "DAT(1)", ExprBadOperand},
    {"NameInColonsCalled", ":qty:(1)", ExprBadOperand},
    {"TooFewArguments", "SUBSTR(NAME)", ExprTooFewArgs},
    {"TooManyArguments", "SUBSTR(NAME,1,2,3)", ExprTooManyArgs},
    {"ArgumentsToANullaryFunction", "PI(1)", ExprTooManyArgs},
    {"IifWithTwoParts", "IIF(A,X)", ExprMissingComma},
    {"IifWithoutCommas", "IIF(A X Y)", ExprMissingComma},
    {"IifWithFourParts", "IIF(A,X,Y,Z)", ExprSyntax},
    {"IifWithTextBeforeClose", "IIF(A,X,Y Z)", ExprSyntax},
    {"IifUnclosed", "IIF(A,X,Y", ExprMissingClose},
    {"IifUnclosedWithText", "IIF(A,X,Y Z", ExprMissingClose},
    {"MemoryVariableAlias", "M->NAME", ExprSyntax},
    {"MemoryVariableAliasLowerCase", "m->NAME", ExprSyntax},
    {"ArrowAtTheEnd", "X->", ExprExtraText},
    {"UnknownField", "NOSUCH", ExprUnknownField},
    {"UnknownFieldAfterAlias", "X->NOSUCH", ExprUnknownField},
    {"UnterminatedString", "NAME = 'abc", ExprBadOperand},
    {"StrayCharacter", "NAME & 1", ExprExtraText},
    {"StrayCharacterAsOperand", "&NAME", ExprBadOperand},
    {"Tab", "X +\tY", ExprBadOperand},
    {"BadDottedWord", ".x.", ExprBadOperand},
    {"ArrayReference", "NAME[1]", ExprBadOperand},
    {"AtSign", "@X", ExprBadOperand},
    {"MissingCloseParenthesis", "(X + Y", ExprMissingClose},
    {"MissingCloseOfCall", "UPPER(NAME", ExprMissingClose},
    {"CallArgumentsNotClosed", "SUBSTR(NAME,1 2)", ExprMissingClose},
    {"ExtraCloseParenthesis", "(X))", ExprExtraText},
    {"CloseParenthesisAsOperand", "X + )", ExprSyntax},
    {"CloseBracketAsOperand", "]", ExprSyntax},
    {"UnclosedBracketString", "[abc", ExprMissingClose},
    {"BadDateLiteral", "{12/31.94}", ExprSyntax},
    {"DateLiteralMonthOutOfRange", "{99/99/99}", ExprSyntax},
    {"DateLiteralMonth13", "{13/01/94}", ExprSyntax},
    {"DateLiteralDayPastTheMonth", "{02/30/2000}", ExprSyntax},
    {"DateLiteralNoLeapDayIn1900", "{02/29/1900}", ExprSyntax},
    {"DateLiteralDayZero", "{03/00/94}", ExprSyntax},
    {"DateLiteralMonthZero", "{00/15/94}", ExprSyntax},
    {"DateLiteralYearZero", "{01/01/000}", ExprSyntax},
    {"DateLiteralTrailingCharacter", "{12/31/94X}", ExprSyntax},
    {"MissingOperand", "X +", ExprBadOperand},
    {"EmptyParentheses", "()", ExprSyntax},
};
INSTANTIATE_TEST_SUITE_P(Errors, CompileError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompilerTest, StringConstantsFillTheWorkAreaExactly) {
  // One string needs its cell, its text and NUL, OpConst and OpEnd within 750 bytes.
  EXPECT_EQ(Error(Quoted(723)), ExprOk);
  // Four bytes for the constant instruction and two for the end. The constant's text takes no room
  // in the code, however long it is.
  EXPECT_EQ(buffer_.codeLength, 6);
  // The text, its NUL and a 15-byte cell: 739 bytes for 723 letters.
  EXPECT_EQ(buffer_.constantsLength, 723 + 1 + 15);
  EXPECT_EQ(Error(Quoted(724)), ExprTooComplex);
  // Far beyond the area, to show that the size is checked before the text is copied and not after.
  EXPECT_EQ(Error(Quoted(30000)), ExprTooComplex);
}

// Code and constants share one work area, so either can exhaust it. The first text uses no
// constants at all, and its 100 * 4 + 99 * 2 + 2 = 600 bytes of code fit.
TEST_F(CompilerTest, LongCodeIsTooComplex) {
  std::string text = "X";
  for (int i = 1; i < 100; ++i) text += "+X";
  EXPECT_EQ(Error(text), ExprOk);  // 100 fields, 99 additions: 600 bytes
  std::string constants = "1";
  for (int i = 1; i < 40; ++i) constants += "+1";  // 40 integer cells: 600 bytes of constants
  EXPECT_EQ(Error(constants), ExprTooComplex);
  // The cut leaves 34 ones and 33 plus signs. Their cells take 34 * 15 = 510 bytes and the code 34
  // * 4 + 33 * 2 + 2 = 204, together 714, which still fits in 750.
  EXPECT_EQ(Error(constants.substr(0, 2 * 34 - 1)), ExprOk);
}

TEST_F(CompilerTest, TextBeyondTheTokenLimitIsCut) {
  // Unary plus emits nothing, so only the token limit decides: 248 signs and a name are 249
  // tokens and compile; one sign more pushes the name past the cut, where the end stands.
  EXPECT_EQ(Program(std::string(248, '+') + "X"), "field X; end");
  // The error is the one a text ending after an operator gives, as "X +" does, since the name is
  // no longer seen.
  EXPECT_EQ(Error(std::string(249, '+') + "X"), ExprBadOperand);
  EXPECT_EQ(Error(std::string(5000, '+') + "X"), ExprBadOperand);
}

// The limit is inclusive: kMaxParenDepth levels compile to the bare field, and one more is refused
// with its own error instead of ever deeper recursion.
TEST_F(CompilerTest, ParenthesesNestToTheirLimit) {
  auto nested = [](int depth) { return std::string(depth, '(') + "X" + std::string(depth, ')'); };
  EXPECT_EQ(Program(nested(kMaxParenDepth)), "field X; end");
  EXPECT_EQ(Error(nested(kMaxParenDepth + 1)), ExprNestedTooDeep);
}

// A null field table is allowed. Constants compile without it, and a name is then simply an
// unknown field.
TEST_F(CompilerTest, NoFieldTableKnowsNoField) {
  EXPECT_EQ(CompileExpression("1+2", CompileEnv{ld_, nullptr}, &buffer_), ExprOk);
  EXPECT_EQ(CompileExpression("NAME", CompileEnv{ld_, nullptr}, &buffer_), ExprUnknownField);
}

// An instruction names its constant by the distance from the end of the constants back to the
// start of the cell. For 'AB' that is 15. Its three text bytes lie below the cell and bring the
// total to 18, so the next cell, for 7, starts at 18 + 15 = 33.
TEST_F(CompilerTest, ConstantsLieBackwardsFromTheEnd) {
  ASSERT_EQ(Error("'AB' + 7"), ExprOk);
  // First constant: its cell is the last 15 bytes, its text and NUL just before.
  const ExprValue* first = ConstantCell(buffer_.ConstantsEnd(), 15);
  EXPECT_EQ(first->type, TagString);
  EXPECT_EQ(StringLengthOf(*first), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer_.ConstantsEnd()) - 18, 3), std::string("AB\0", 3));
  // The operand follows the two-byte opcode. The second constant instruction starts at byte 4, so
  // its operand is at byte 6.
  EXPECT_EQ(ReadCodeWord(buffer_.bytes + 2), 15);
  const ExprValue* second = ConstantCell(buffer_.ConstantsEnd(), 33);
  EXPECT_EQ(second->type, TagInteger);
  EXPECT_EQ(IntegerOf(*second), 7);
  EXPECT_EQ(ReadCodeWord(buffer_.bytes + 6), 33);
  // An integer has no text, so the constants end with its cell and the length equals its distance.
  EXPECT_EQ(buffer_.constantsLength, 33);
}

// Packing moves the constants to another address, so the text pointers inside the string cells
// have to be set anew; copied as they are, they would still point into the work area. Two strings
// of different length are used so that a shift that fits only one of them would show.
TEST_F(CompilerTest, PackedRecordPointsItsStringsAtItsOwnTexts) {
  ASSERT_EQ(Error("NAME = 'AB' .OR. NAME = 'XYZ' .OR. QTY > 3"), ExprOk);
  std::vector<uint8_t> storage(PackedSize(buffer_));
  auto* packed = reinterpret_cast<CompiledExpr*>(storage.data());
  PackCompiledExpr(buffer_, packed);
  // The unary plus passes a copy of the value. Without it EXPECT_EQ would bind a reference to the
  // member inside the record.
  EXPECT_EQ(+packed->flags, 0);
  EXPECT_EQ(+packed->codeLength, buffer_.codeLength);
  EXPECT_EQ(+packed->constantsLength, buffer_.constantsLength);
  // The total counts code and constants only, not the fields that precede them in the record.
  EXPECT_EQ(+packed->totalLength, buffer_.codeLength + buffer_.constantsLength);
  // The packed record is listed from its own code and constants and must read the same as a fresh
  // compilation of the text.
  const Disassembly d = Disassemble(CompiledCode(packed), packed->codeLength, CompiledConstantsEnd(packed),
                                    packed->constantsLength, &table_);
  EXPECT_TRUE(d.wellFormed) << d.text;
  EXPECT_EQ(d.text, Program("NAME = 'AB' .OR. NAME = 'XYZ' .OR. QTY > 3"));
  // The texts are those inside the packed record, not the work area's.
  const ExprValue* first = ConstantCell(CompiledConstantsEnd(packed), 15);
  // The pointer must fall within the storage vector, which rules out the work area even though the
  // characters there could be identical.
  EXPECT_GE(StringTextOf(*first), reinterpret_cast<const char*>(storage.data()));
  EXPECT_LT(StringTextOf(*first), reinterpret_cast<const char*>(storage.data() + storage.size()));
}

}  // namespace
