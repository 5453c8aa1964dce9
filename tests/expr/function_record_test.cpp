// The functions of the record and the environment, MAX and MIN, ISBLANK and EMPTY, and one
// call of every function the keyword table names. The record (number 7): NAME 'Smith', QTY 42,
// AMOUNT 123.45, BIRTH 1994-01-31, PAID T, B F, NOTES a memo field; 16 fields.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <regex>
#include <string>

#include "eval_fixture.h"
#include "expr/keyword_table.h"

namespace {

// FIELD counts from 1 and includes the lock field as number 4, though that field has no slot in
// the name table. A fraction is cut off, so 1.9 asks for field 1, and a number outside 1 to 16
// gives an empty string, not an error. The alias arguments leave the results as they are. The DBF
// row packs two facts into one number: a length of 2 times 1000 plus a first character code of 0
// is 2000.
const EvalCase kRecord[] = {
    {"FieldCount", "FCOUNT()", "int 16"},
    {"FieldCountLongName", "FLDCOUNT()", "int 16"},
    {"FieldCountWithAlias", "FCOUNT('other')", "int 16"},
    {"Field", "FIELD(1)", "str 'NAME'"},
    {"FieldLast", "FIELD(16)", "str 'Z'"},
    {"FieldWithUnderscore", "FIELD(4)", "str '_VELLOLOCK'"},
    {"FieldWithAlias", "FIELD(2, 'other')", "str 'AMOUNT'"},
    {"FieldTruncatesTheNumber", "FIELD(1.9)", "str 'NAME'"},
    {"FieldZero", "FIELD(0)", "str ''"},
    {"FieldBeyondTheLast", "FIELD(17)", "str ''"},
    {"FieldNegative", "FIELD(-1)", "str ''"},
    {"FieldOfAString", "FIELD('1')", "error 163"},
    {"RecSize", "RECSIZE()", "int 0"},
    {"DbfIsANulAndAColon", "LEN(DBF()) * 1000 + ASC(DBF())", "int 2000"},
    {"DbfEndsInAColon", "RIGHT(DBF('other'), 1)", "str ':'"},
    {"Database", "DATABASE()", "str ''"},
    {"Id", "ID()", "str ''"},
    {"Alias", "ALIAS()", "error 1"},
    {"AliasWithAnArgument", "ALIAS(1)", "error 1"},
    {"Version", "VERSION()", "str 'Vello for Windows Field Test 02/12/94'"},
    {"VersionWithAnArgument", "VERSION(.T.)", "str 'Vello for Windows Field Test 02/12/94  0.346 (09/14/94)'"},
};
INSTANTIATE_TEST_SUITE_P(Record, Evaluates, ::testing::ValuesIn(kRecord), EvalCaseName);

// Ties show which argument is kept: MAX(2, 2.0) gives the integer it met first, and MIN(2, 2.0)
// the float that came second. A numeric field comes out as its value, while character, date and
// logical fields stay references. Integers and floats may be mixed, but other mixtures of types
// give error 163. A blank date counts as later than any real one, and false is below true.
const EvalCase kChoice[] = {
    {"MaxIntegers", "MAX(1, 2)", "int 2"},
    {"MaxMixedNumbers", "MAX(1, 2.5)", "float 2.5"},
    {"MaxOfAFieldIsItsValue", "MAX(QTY, 10)", "int 42"},
    {"MinNegativeField", "MIN(Z, 0)", "int -2"},
    {"MaxEqualGivesTheFirst", "MAX(2, 2.0)", "int 2"},
    {"MinEqualGivesTheSecond", "MIN(2, 2.0)", "float 2"},
    {"MinStrings", "MIN('b', 'a')", "str 'a'"},
    {"MaxKeepsACharacterField", "MAX(NAME, 'A')", "ref NAME"},
    {"MaxDateFieldAgainstALaterDate", "MAX(BIRTH, {02/01/94})", "date 19940201"},
    {"MaxKeepsADateField", "MAX(BIRTH, {01/01/94})", "ref BIRTH"},
    {"MaxBlankDateIsLatest", "MAX({}, BIRTH)", "date blank"},
    {"MaxLogicals", "MAX(.F., PAID)", "ref PAID"},
    {"MinLogicals", "MIN(PAID, .F.)", "false"},
    {"MaxNumberAndString", "MAX(1, 'a')", "error 163"},
    {"MaxStringAndNumber", "MAX('a', 1)", "error 163"},
    {"MinDateAndNumber", "MIN(BIRTH, 1)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Choice, Evaluates, ::testing::ValuesIn(kChoice), EvalCaseName);

// ISBLANK goes by the field's stored text, so an empty QTY is blank and one holding 0 is not. QTY
// + 0 is a computed value with no text behind it, so it is not blank even when the field is. EMPTY
// goes further and also accepts zero and false, stored or computed. The memo field counts as blank
// for both.
const EvalCase kBlank[] = {
    {"IsBlankBlanks", "ISBLANK('   ')", "true"},
    {"IsBlankEmptyString", "ISBLANK('')", "true"},
    {"IsBlankText", "ISBLANK(' a')", "false"},
    {"IsBlankZero", "ISBLANK(0)", "false"},
    {"IsBlankFalse", "ISBLANK(.F.)", "false"},
    {"IsBlankBlankDate", "ISBLANK({})", "true"},
    {"IsBlankDateField", "ISBLANK(BIRTH)", "false"},
    {"IsBlankMemo", "ISBLANK(NOTES)", "true"},
    {"IsBlankNumericField", "ISBLANK(QTY)", "false"},
    {"IsBlankBlankNumericField", "ISBLANK(QTY)", "true", ExprOk, "QTY", ""},
    {"IsBlankZeroNumericField", "ISBLANK(QTY)", "false", ExprOk, "QTY", "0"},
    {"IsBlankBlankLogicalField", "ISBLANK(PAID)", "true", ExprOk, "PAID", " "},
    {"IsBlankFalseLogicalField", "ISBLANK(B)", "false"},
    {"IsBlankBlankCharacterField", "ISBLANK(NAME)", "true", ExprOk, "NAME", ""},
    {"IsBlankBlankDateField", "ISBLANK(BIRTH)", "true", ExprOk, "BIRTH", ""},
    {"IsBlankOfAValueNotAField", "ISBLANK(QTY + 0)", "false", ExprOk, "QTY", ""},
    {"EmptyZero", "EMPTY(0)", "true"},
    {"EmptyFloatZero", "EMPTY(0.0)", "true"},
    {"EmptyOne", "EMPTY(1)", "false"},
    {"EmptyFalse", "EMPTY(.F.)", "true"},
    {"EmptyTrue", "EMPTY(.T.)", "false"},
    {"EmptyBlankDate", "EMPTY({})", "true"},
    {"EmptyDateField", "EMPTY(BIRTH)", "false"},
    {"EmptyBlanks", "EMPTY('  ')", "true"},
    {"EmptyEmptyString", "EMPTY('')", "true"},
    {"EmptyText", "EMPTY('a')", "false"},
    {"EmptyMemo", "EMPTY(NOTES)", "true"},
    {"EmptyNumericField", "EMPTY(AMOUNT)", "false"},
    {"EmptyZeroNumericField", "EMPTY(QTY)", "true", ExprOk, "QTY", "0"},
    {"EmptyBlankNumericField", "EMPTY(QTY)", "true", ExprOk, "QTY", ""},
    {"EmptyFalseLogicalField", "EMPTY(B)", "true"},
    {"EmptyBlankCharacterField", "EMPTY(NAME)", "true", ExprOk, "NAME", ""},
};
INSTANTIATE_TEST_SUITE_P(Blank, Evaluates, ::testing::ValuesIn(kBlank), EvalCaseName);

TEST_F(EvalTest, FieldNamesThatAreNoIdentifiersComeInColons) {
  // The names are changed in the descriptions after the name table was filled, so FIELD has to
  // read the descriptions to show them. A blank inside and a digit in front each bring the colons.
  std::strcpy(fields_[0].name, "MY FIELD");
  std::strcpy(fields_[1].name, "1ST");
  // The read must stop at the 32 bytes of the array, since nothing in it ends the name.
  std::memset(fields_[2].name, 'Q', sizeof fields_[2].name);  // no NUL: the name fills its room
  EXPECT_EQ(Eval("FIELD(1)"), "str ':MY FIELD:'");
  EXPECT_EQ(Eval("FIELD(2)"), "str ':1ST:'");
  EXPECT_EQ(Eval("FIELD(3)"), "str '" + std::string(32, 'Q') + "'");
  // With no descriptions at all, FIELD and FCOUNT answer an empty string and 0, not an error.
  g_eval.fields = nullptr;
  EXPECT_EQ(Eval("FIELD(1)"), "str ''");
  EXPECT_EQ(Eval("FCOUNT()"), "int 0");
}

TEST_F(EvalTest, RecordFunctionsInProbeMode) {
  // With both flags set the record's contents are left out: QTY counts as blank although the
  // record holds 42, and MAX(QTY, 5) is not 42 either. FIELD still answers the real name, as it
  // needs the descriptions alone.
  g_eval.noRecord = g_eval.probe = true;
  EXPECT_EQ(Eval("ISBLANK(QTY)"), "true");
  EXPECT_EQ(Eval("ISBLANK(PAID)"), "true");
  EXPECT_EQ(Eval("EMPTY(AMOUNT)"), "true");
  EXPECT_EQ(Eval("EMPTY(NOTES)"), "true");
  EXPECT_EQ(Eval("MAX(QTY, 5)"), "int 10");
  EXPECT_EQ(Eval("FIELD(1)"), "str 'NAME'");
}

// The version numbers come from the running system's release.
TEST_F(EvalTest, OsNamesTheSystemVersion) {
  struct utsname name;
  ASSERT_EQ(uname(&name), 0);
  char* end = nullptr;
  // strtol leaves end at the first character after the major number, so a release such as 5.15.0
  // gives 5 and then 15; without a dot the minor number is 0.
  const long major = std::strtol(name.release, &end, 10);
  const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
  char version[64];
  // The minor number has two digits, so a release 6.4 is expected as 6.04.
  std::snprintf(version, sizeof version, "%ld.%02ld", major, minor % 100);
  // The argument changes the system's name in the text, while the version number stays the same.
  EXPECT_EQ(Eval("OS()"), std::string("str 'DOS version ") + version + "'");
  EXPECT_EQ(Eval("OS(1)"), std::string("str 'Windows version ") + version + "'");
}

// One call of each function of the keyword table; every one evaluates, ALIAS alone answers
// ExprUnsupported.
TEST_F(EvalTest, EveryKeywordFunctionEvaluates) {
  // A function added to the keyword table needs a call here, or the loop at the end fails. An
  // entry must contain an opening parenthesis, because the text before it is looked up as the
  // function's name.
  const char* calls[] = {
      "ABS(-1)",
      "ACOS(0.5)",
      "ANSI('a')",
      "ASC('a')",
      "ASIN(0.5)",
      "AT('a', 'ba')",
      "ATAN(1)",
      "ATN2(1, 1)",
      "BITAND(3, 1)",
      "BITLSHIFT(1, 2)",
      "BITOR(1, 2)",
      "BITRSHIFT(8, 1)",
      "BITSET(1, 0)",
      "BITXOR(1, 3)",
      "CEILING(1.5)",
      "CENTER('a', 3)",
      "CHR(66)",
      "COS(1)",
      "CTOD('01/02/94')",
      "DATABASE()",
      "DATE()",
      "DAY(BIRTH)",
      "DBF()",
      "DELETED()",
      "DIFFERENCE('a', 'b')",
      "DOW(BIRTH)",
      "DTOC(BIRTH)",
      "DTOR(90)",
      "DTOS(BIRTH)",
      "ELAPSED('01:00:00', '00:00:00')",
      "EMPTY(NAME)",
      "EXP(1)",
      "FCOUNT()",
      "FIELD(1)",
      "FIXED(1)",
      "FLDCOUNT()",
      "FLOAT(1)",
      "FLOOR(1.5)",
      "FV(1, 0.1, 2)",
      "HTOI('A')",
      "ID()",
      "IIF(PAID, 1, 2)",
      "INT(1.5)",
      "ISALPHA(NAME)",
      "ISBLANK(NAME)",
      "ISLOWER(NAME)",
      "ISUPPER(NAME)",
      "ITOH(10)",
      "LEFT(NAME, 2)",
      "LEN(NAME)",
      "LENNUM(QTY)",
      "LIKE('S*', NAME)",
      "LOG(2)",
      "LOG10(2)",
      "LOWER(NAME)",
      "LTRIM(NAME)",
      "MAX(1, 2)",
      "MEMLINES(NOTES)",
      "MIN(1, 2)",
      "MLINE(NOTES, 1)",
      "MOD(5, 3)",
      "MONTH(BIRTH)",
      "OEM('a')",
      "OS()",
      "PAYMENT(100, 0.1, 2)",
      "PI()",
      "PROPER(NAME)",
      "PV(1, 0.1, 2)",
      "RANDOM()",
      "RAT('a', 'aa')",
      "RECNO()",
      "RECSIZE()",
      "REPLICATE('a', 2)",
      "RIGHT(NAME, 2)",
      "ROUND(1.5, 0)",
      "RTOD(1)",
      "RTRIM(NAME)",
      "SECONDS()",
      "SIGN(-1)",
      "SIN(1)",
      "SOUNDEX(NAME)",
      "SPACE(2)",
      "SQRT(2)",
      "STR(QTY)",
      "STUFF(NAME, 1, 1, 'x')",
      "SUBSTR(NAME, 2)",
      "TAN(1)",
      "TIME()",
      "TRIM(NAME)",
      "UPPER(NAME)",
      "VAL('1')",
      "VERSION()",
      "YEAR(BIRTH)",
  };
  // Indexed by position in kKeywords, so the second loop can find functions no call reached.
  std::vector<bool> called(kKeywordCount, false);
  for (const char* call : calls) {
    const std::string name(call, std::strchr(call, '('));
    const int keyword = LookUpKeyword(name.c_str(), KeywordFunction);
    // Stops the test on an unknown name, because a negative result would index outside called.
    ASSERT_GE(keyword, 0) << call;
    called[keyword] = true;
    // rfind with position 0 looks at the start of the text alone, so this asks whether the result
    // begins with error.
    EXPECT_EQ(Eval(call).rfind("error", 0), std::string::npos) << call << " gives " << Eval(call);
  }
  // The reverse check: the first loop proves that the listed calls work, this one that the list is
  // complete. Keywords of other kinds are passed over, and ALIAS is left to the check below
  // because an error is its expected answer.
  for (int k = 0; k < kKeywordCount; ++k) {
    if (kKeywords[k].kind != KeywordFunction || std::strcmp(kKeywords[k].name, "ALIAS") == 0) continue;
    EXPECT_TRUE(called[k]) << kKeywords[k].name << " has no call here";
  }
  EXPECT_EQ(Eval("ALIAS()"), "error 1");
}

}  // namespace
