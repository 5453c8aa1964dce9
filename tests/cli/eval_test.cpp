// orval eval on small tables written for each test and on the committed fixture tables: values
// and keys of every type, record selection, the table's own language driver, the operators'
// rules and named compilation errors.
#include <gtest/gtest.h>

#include "dbf_writer.h"
#include "run_orval.h"
#include "test_env.h"

namespace {

// NAME C(10), BORN D, SALARY N(10,2), PAID L; the third record has a blank date and is
// deleted.
DbfSpec People(uint8_t languageId = 0) {
  DbfSpec s;
  s.languageId = languageId;
  s.fields = {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"SALARY", 'N', 10, 2}, {"PAID", 'L', 1}};
  // Each string is the raw record: one status byte (a blank, or * for deleted), then the fields at
  // their full widths with nothing between them. For Smith that is 1 + 10 + 8 + 10 + 1 = 30
  // characters, so a changed width in s.fields means realigning the strings.
  s.records = {
      " Smith     19940131    123.45T",
      " jones     20000229     -5.00F",
      "*Brown             0.00T",
  };
  return s;
}

// Each call of Eval writes people.dbf afresh into the test's own directory and runs the command on
// it, so calls within a test do not depend on each other. A test that needs another table writes
// its own and calls RunOrval directly.
class EvalCommand : public ::testing::Test {
 protected:
  std::string Write(const DbfSpec& spec) {
    std::string path = home_.File("people.dbf");
    WriteDbf(path, spec);
    return path;
  }
  // The table's path goes in directly after "eval", so args starts with the expression and options
  // may follow it.
  OrvalRun Eval(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"eval", Write(People())};
    all.insert(all.end(), args.begin(), args.end());
    return RunOrval(all, home_);
  }
  testenv::TempDir home_;
};

TEST_F(EvalCommand, PrintsTheValueForEveryRecord) {
  // Each expected line is the record number, a tab and the value. Record 3 is deleted and
  // therefore absent, and blanks at the end of a text are dropped: NAME is 10 wide but prints as
  // SMITH. Numbers lose their trailing zeros: 123.45 * 2 + 1 gives 247.9 and -5.00 gives -5. BORN
  // + 1 crosses the end of a month in both records, the second one from a leap day.
  struct Case {
    const char* expression;
    const char* out;
  } cases[] = {
      {"UPPER(NAME)", "1\tSMITH\n2\tJONES\n"},
      {"DTOS(BORN)+NAME", "1\t19940131Smith\n2\t20000229jones\n"},
      {"SALARY", "1\t123.45\n2\t-5\n"},
      {"SALARY * 2 + 1", "1\t247.9\n2\t-9\n"},
      {"BORN + 1", "1\t1994-02-01\n2\t2000-03-01\n"},
      {"PAID .AND. SALARY > 0", "1\t.T.\n2\t.F.\n"},
      {"RECNO()", "1\t1\n2\t2\n"},
  };
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression});
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.expression;
  }
}

TEST_F(EvalCommand, RecordSelection) {
  OrvalRun r = Eval({"NAME", "--deleted"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\tSmith\n2\tjones\n3\tBrown\n");
  r = Eval({"BORN", "--record", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\t\n") << "a named record is shown though deleted; its date is blank";
  // The table has three records, so 4 is a well-formed number that names none: status 1 and no
  // output. A number that is not valid at all, such as 0, is a usage error with status 2 (see
  // UsageErrors).
  r = Eval({"NAME", "--record", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

TEST_F(EvalCommand, KeyInHexAndText) {
  // A key line has three parts: the record number, the key's bytes in hex, and the same bytes as
  // text with a dot for each one that does not print. Unlike a printed value, a key keeps its
  // trailing blanks: jones fills all 10 bytes of NAME.
  struct Case {
    const char* expression;
    const char* out;
  } cases[] = {
      {"NAME", "2\t6a6f6e65732020202020\tjones     \n"},
      {"SALARY", "2\t358d50000000000000000000\t5.P.........\n"},  // -5.00: a negative decimal key
      {"UPPER(NAME) + 'x'", "2\t4a4f4e4553202020202078\tJONES     x\n"},
      {"PAID", "2\t462020\tF  \n"},  // a logical field keys as wide as its reference
  };
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression, "--key", "--record", "2"});
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.expression;
  }
  OrvalRun r = Eval({"BORN", "--key", "--record", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\t7dc39425ad49b254\t}..%.I.T\n") << "a blank date keys as the double 1E+100";
}

TEST_F(EvalCommand, CompilationErrorsAreNamed) {
  // Places count from 1. "UPPER(NAME" has 10 characters, so the missing parenthesis is reported at
  // 11, one past the end; NOSUCH starts at character 15 of its expression.
  struct Case {
    const char* expression;
    const char* message;
  } cases[] = {{"UPPER(NAME", "at character 11: ExprMissingClose (expression error 62)"},
               {"STR(SALARY) + NOSUCH", "at character 15: ExprUnknownField (expression error 167)"},
               // found by the probe: no place in the text
               {"BORN + NAME", "the expression does not compile: ExprBadOperands (expression error 188)"}};
  for (const Case& c : cases) {
    OrvalRun r = Eval({c.expression});
    EXPECT_EQ(r.status, 1) << c.expression;
    EXPECT_EQ(r.out, "");
    // The prefix stops after "does not compile" because the message goes on differently with and
    // without a place. The check below covers the rest up to the line break.
    EXPECT_EQ(r.err.rfind("orval eval: " + home_.File("people.dbf") + ": the expression does not compile", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(std::string(c.message) + " (ErrNotSupported 0x3001)\n"), std::string::npos)
        << c.expression << ": " << r.err;
  }
}

// One line is one record: a line break, a tab or a backslash in a text is escaped; --json gives
// JSON values of their types.
TEST_F(EvalCommand, EachLineIsOneRecord) {
  DbfSpec spec;
  spec.fields = {{"NOTE", 'C', 8}, {"N", 'N', 6, 2}, {"D", 'D', 8}};
  // The first record fills NOTE with seven characters and one blank, then holds N as "  1.50" and
  // D as 20240229. The second stops after its x, and the cases below expect its other fields to
  // read as empty: N as 0 and D as null.
  spec.records = {" a\nb\tc\\d   1.5020240229", " x"};
  std::string t = home_.File("notes.dbf");
  WriteDbf(t, spec);
  OrvalRun r = RunOrval({"eval", t, "NOTE"}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\ta\\nb\\tc\\\\d\n2\tx\n");
  // The JSON type follows the expression's type: text is a string, a number stays bare, a date is
  // a string or null when blank, and a condition is true or false.
  struct Case {
    const char* expression;
    const char* out;
  } cases[] = {
      {"NOTE", "{\"record\":1,\"value\":\"a\\nb\\tc\\\\d\"}\n{\"record\":2,\"value\":\"x\"}\n"},
      {"N * 2", "{\"record\":1,\"value\":3}\n{\"record\":2,\"value\":0}\n"},
      {"D", "{\"record\":1,\"value\":\"2024-02-29\"}\n{\"record\":2,\"value\":null}\n"},
      {"N > 1", "{\"record\":1,\"value\":true}\n{\"record\":2,\"value\":false}\n"},
  };
  for (const Case& c : cases) {
    r = RunOrval({"eval", "--json", t, c.expression}, home_);
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.expression;
  }
  // With --json a key is given in hex only, without the text column. NOTE is 8 wide, so x is
  // followed by seven blanks (20).
  r = RunOrval({"eval", "--json", "--key", "--record", "2", t, "NOTE"}, home_);
  EXPECT_EQ(r.out, "{\"record\":2,\"key\":\"7820202020202020\"}\n");
}

TEST_F(EvalCommand, UsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"NAME", "--record", "0"}, {"NAME", "--record", "x"}}) {
    std::vector<std::string> all = {"eval"};
    // The empty case passes neither table nor expression. The other two get a real table, so that
    // the value of --record is the only thing wrong with them.
    if (!args.empty()) all.push_back(Write(People()));
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(RunOrval(all, home_).status, 2);
  }
}

TEST_F(EvalCommand, TextFollowsTheTablesLanguageDriver) {
  DbfSpec s = People(0x58);  // VL1252WE, while the driver runs with VL437US0
  // The byte E4 is a small a with umlaut in code page 1252 but a different character in 437, so
  // the expected capital appears only if the table's own driver is used. The output is UTF-8,
  // hence the two bytes C3 84 for one letter.
  s.records = {" \xe4rger     19940131      1.00T"};
  std::string path = home_.File("western.dbf");
  WriteDbf(path, s);
  OrvalRun r = RunOrval({"eval", path, "UPPER(NAME)"}, home_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\t\xc3\x84RGER\n");
}

// The code-page-437 peer table: NAME C(14), QTY N(5,0), PRICE N(10,2), RATE F(12,4), OK L,
// DAY D. Record 1 is "Zo\xeb \x80ava", 1, 12.50, T, 2020-02-29; record 2 is deleted; record 3
// "Gr\x94\xe1e" with zeros, no truth value and a blank date; record 5 'a, "quoted"', 99999,
// 9999999.99, F, 2038-01-19.
std::string PeerTable() { return testenv::FixturesDir() + "/peer/P3_437.DBF"; }

// name becomes the test's suffix, so in kValues it must be unique and made of letters, digits or
// underscores. The key test below leaves it empty, since it loops over its rows and names no test
// after them.
struct FixtureCase {
  const char* name;
  uint32_t record;
  const char* expression;
  const char* value;  // the printed value after the record number and a tab
};

// gtest finds this overload through the parameter's namespace and shows the expression in its
// messages instead of the struct's bytes. It has to stay in the same namespace as FixtureCase.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.expression; }

class EvalOnFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(EvalOnFixture, PrintsTheValue) {
  testenv::TempDir home;
  const FixtureCase& c = GetParam();
  // Naming the record limits the output to one line and also reaches record 2, which is deleted.
  OrvalRun r = RunOrval({"eval", "--record", std::to_string(c.record), PeerTable(), c.expression}, home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(c.record) + "\t" + c.value + "\n");
}

// Some results worth tracing: 2 ** 3 ** 2 is 64, that is (2 ** 3) ** 2 and not 2 ** 9. In .F. =
// .NOT. .T. .OR. .T. the right side of = is the whole .OR., which is true, so the result is .F.
// The year in {02/28/20} is 1920, which puts 36526 days before DAY; written as 2020 it gives 1.
// Minus turns 'ab  ' and 'cd' into "abcd  ". The literal ending in \x9F is split before E, which
// would otherwise be read as another hex digit.
const FixtureCase kValues[] = {
    // Keys and conditions over fields.
    {"UpperPlusDtos", 5, "UPPER(NAME)+DTOS(DAY)", "A, \"QUOTED\"   20380119"},
    {"UpperInTheTablesCodePage", 3, "UPPER(NAME)",
     "GR\xC3\x96\xC3\x9F"
     "E"},
    {"StrWithWidthAndDecimals", 5, "STR(PRICE,10,2)", "9999999.99"},
    {"StrOfAnInteger", 1, "LTRIM(STR(QTY))+'|'", "1|"},
    {"SubstrLeftRight", 5, "SUBSTR(NAME,5,6)+LEFT(NAME,1)+RIGHT(DTOS(DAY),4)", "quoteda0119"},
    {"AbbreviatedKeyword", 5, "subs(name,5,6)", "quoted"},
    {"TrimLowerDtoc", 5, "TRIM(LOWER(NAME))+DTOC(DAY)", "a, \"quoted\"01/19/38"},
    {"DeletedOfADeletedRecord", 2, "DELETED()", ".T."},
    {"DeletedOrNegative", 2, "OK .OR. DELETED() .AND. QTY < 0", ".T."},
    {"AndNotDeleted", 1, "OK .AND. .NOT. DELETED() .AND. RECNO() = 1", ".T."},
    {"ContainedInAField", 1, "'ava' $ NAME", ".T."},
    {"Iif", 5, "IIF(OK, 'yes', 'no')", "no"},
    {"DateMinusDate", 1, "DAY - {02/28/2020}", "1"},
    {"BlankDateMinusDate", 3, "DAY - {01/01/94}", "0"},
    {"BlankDatePlusOne", 3, "DAY + 1", ""},
    {"DtosOfAnOldDate", 4, "DTOS(DAY)", "19000101"},
    // Functions of each group.
    {"AtInAField", 1, "AT('a', NAME)", "6"},
    {"ValOfAText", 1, "VAL('12') + QTY", "13"},
    {"CtodOfAText", 1, "CTOD('01/01/94')", "1994-01-01"},
    {"YearOfADateField", 1, "YEAR(DAY)", "2020"},
    {"LenOfAField", 1, "LEN(NAME)", "14"},
    {"RoundOfAField", 5, "ROUND(PRICE, -3)", "10000000"},
    {"IifOnALogicalField", 5, "IIF(OK, 'A', 'B') + NAME", "Ba, \"quoted\""},
    // The operators' rules.
    {"ProductBeyond32Bits", 1, "100000 * 100000", "10000000000"},
    {"SumBeyond32Bits", 1, "2147483647 + 1", "2147483648"},
    {"DivisionByZero", 1, "1 / 0", "1.67e+308"},
    {"DatePlusOne", 1, "{01/31/94} + 1", "1994-02-01"},
    {"DaysBetween", 1, "{01/31/94} - {01/01/94}", "30"},
    {"TwoDigitYearsAreOfTheTwentiethCentury", 1, "DAY - {02/28/20}", "36526"},
    {"MinusMovesTrailingBlanks", 1, "('ab  ' - 'cd') + '|'", "abcd  |"},
    {"PlusKeepsTrailingBlanks", 1, "'ab  ' + 'cd'", "ab  cd"},
    {"SixteenDecimalsAreEqual", 1, "1/3 = 0.3333333333333333", ".T."},
    {"FifteenDecimalsAreNot", 1, "1/3 = 0.333333333333333", ".F."},
    {"ExactComparison", 1, "'abc' == 'ab'", ".F."},
    {"Contains", 1, "'b' $ 'abc'", ".T."},
    {"EmptyIsNotContained", 1, "'' $ 'abc'", ".F."},
    {"LongerIsNotContained", 1, "'abcd' $ 'abc'", ".F."},
    {"PowerIsRightAssociative", 1, "2 ** 3 ** 2", "64"},
    {"NotBindsTighterThanOr", 1, ".F. = .NOT. .T. .OR. .T.", ".F."},
    {"NotOfNot", 1, ".NOT. .NOT. OK", ".T."},
    {"HashIsNotEqual", 1, "QTY#1", ".F."},
    {"GreaterOrEqualWrittenBackwards", 1, "QTY=>1", ".T."},
    {"IntegerWithExponent", 1, "1E3", "1000"},
    {"TextAfterSemicolonIgnored", 5, "NAME;anything", "a, \"quoted\""},
    {"AliasedField", 5, "X->NAME", "a, \"quoted\""},
    {"BracketString", 1, "[it's \"x\"]", "it's \"x\""},
};

std::string FixtureCaseName(const ::testing::TestParamInfo<FixtureCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Examples, EvalOnFixture, ::testing::ValuesIn(kValues), FixtureCaseName);

TEST(EvalOnFixtureKeys, KeysOfEachKind) {
  testenv::TempDir home;
  // TRIM(NAME) still gives 14 bytes, the full width of NAME: five characters and nine blanks. A
  // key's width belongs to the expression, not to the record's value. UPPER(NAME)+DTOS(DAY) is 14
  // + 8 = 22 bytes in the same way.
  const FixtureCase cases[] = {
      {"", 3, "DAY", "7dc39425ad49b254\t}..%.I.T"},  // a blank date: the double 1E+100
      {"", 1, "DAY", "000000808ec24241\t......BA"},  // 2020-02-29 as its day number
      {"", 1, "QTY", "350510000000000000000000\t5..........."},
      {"", 3, "TRIM(NAME)", "477294e165202020202020202020\tGr..e         "},  // the width the probe saw
      {"", 1, "OK", "542020\tT  "},
      {"", 5, "UPPER(NAME)+DTOS(DAY)", "412c202251554f544544222020203230333830313139\tA, \"QUOTED\"   20380119"},
  };
  for (const FixtureCase& c : cases) {
    OrvalRun r = RunOrval({"eval", "--key", "--record", std::to_string(c.record), PeerTable(), c.expression}, home);
    EXPECT_EQ(r.status, 0) << c.expression << ": " << r.err;
    EXPECT_EQ(r.out, std::to_string(c.record) + "\t" + c.value + "\n") << c.expression;
  }
}

// Compilation errors with the place they stopped, and calls that compile but fail their first
// evaluation: ALIAS, which names no other work area here, and an argument of the wrong type.
TEST(EvalOnFixtureErrors, EachGivesItsExpressionError) {
  testenv::TempDir home;
  // Rows without "at character" pass whether or not a place is printed, since the text is only
  // searched for. In ".NOT. OK .NOT. OK" the place is 11, the N after the second dot-word's
  // opening dot at 10.
  const std::pair<const char*, const char*> cases[] = {
      {"", "at character 1: ExprSyntax (expression error 63)"},
      {"NAME QTY", "at character 6: ExprExtraText (expression error 97)"},
      {".NOT. OK .NOT. OK", "at character 11: ExprExtraText (expression error 97)"},
      {"SUBSTR(NAME)", "ExprTooFewArgs (expression error 58)"},
      {"SUBSTR(NAME,1,2,3)", "ExprTooManyArgs (expression error 59)"},
      {"IIF(OK,1)", "ExprMissingComma (expression error 67)"},
      {"XYZ(1)", "at character 1: ExprBadOperand (expression error 56)"},
      {"M->NAME", "ExprSyntax (expression error 63)"},
      {"'abc", "ExprBadOperand (expression error 56)"},
      {"UPPER(NAME", "at character 11: ExprMissingClose (expression error 62)"},
      {"DAY + NAME", "ExprBadOperands (expression error 188)"},
      {"1.AND.2", "ExprWrongType (expression error 163)"},
      {"ALIAS()", "ExprUnsupported (expression error 1)"},
      {"UPPER(QTY)", "ExprWrongType (expression error 163)"},
  };
  for (auto [expression, error] : cases) {
    OrvalRun r = RunOrval({"eval", PeerTable(), expression}, home);
    EXPECT_EQ(r.status, 1) << expression;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string(error) + " (ErrNotSupported 0x3001)"), std::string::npos)
        << expression << ": " << r.err;
  }
  // The same memo field is tried twice: as a key it is refused at compilation, while in a plain
  // condition it compiles and gives a value.
  OrvalRun r = RunOrval({"eval", "--key", testenv::FixturesDir() + "/dbf/PEOPLE3.DBF", "NOTE"}, home);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ExprMemoInKey (expression error 32)"), std::string::npos) << "a memo makes no key: " << r.err;
  r = RunOrval({"eval", "--record", "2", testenv::FixturesDir() + "/dbf/PEOPLE3.DBF", "'note' $ NOTE"}, home);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\t.F.\n") << "a memo on the right of $ contains nothing";
}

}  // namespace
