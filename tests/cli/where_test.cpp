// --where and --explain on list, count, export and eval: the records a condition selects, with
// the other record options; how the condition is answered; a condition that is wrong, and one
// that cannot be evaluated for some records, which makes the command fail after saying so.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dbf_writer.h"
#include "run_orval.h"
#include "test_env.h"

namespace where_test {
namespace {

// NAME C(8), AGE N(3), AMOUNT N(9,2), PAID L; record 3 is deleted.
DbfSpec People() {
  // Each record is the deletion mark (a blank or *) followed by the values at their fixed widths,
  // 1 + 8 + 3 + 9 + 1 = 22 characters. A changed width means every string must be spaced again.
  DbfSpec s;
  s.fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}, {"AMOUNT", 'N', 9, 2}, {"PAID", 'L', 1}};
  s.records = {
      " SMITH    25   100.00T", " JONES    40    12.50F", "*BROWN    35     3.00T",
      " SMYTHE   30  -100.00F", " ADAMS    61   250.75T",
  };
  return s;
}

class WhereOption : public ::testing::Test {
 protected:
  void SetUp() override { WriteDbf(table_, People()); }
  // The table's path goes in right after the command word, so args must hold at least that word:
  // {"count", "--where", c} runs as count people.dbf --where c.
  OrvalRun Run(std::vector<std::string> args) {
    args.insert(args.begin() + 1, table_);
    return RunOrval(args, home_);
  }
  testenv::TempDir home_;
  // Initialized from home_, so it has to stay declared after it.
  std::string table_ = home_.File("people.dbf");
};

TEST_F(WhereOption, SelectsTheRecordsOnEveryCommand) {
  // Only ADAMS (61, T) passes both halves: SMITH is 25, JONES and SMYTHE are not paid, and BROWN,
  // who would pass, is deleted.
  OrvalRun list = Run({"list", "--where", "AGE > 28 .AND. PAID", "--fields", "NAME", "--csv"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "NAME\r\nADAMS\r\n");
  // JONES with 12.50 and SMYTHE with -100.00 are below 50.
  OrvalRun count = Run({"count", "--where", "AMOUNT < 50"});
  EXPECT_EQ(count.status, 0) << count.err;
  EXPECT_EQ(count.out, "2\n");
  OrvalRun deleted = Run({"count", "--where", "AMOUNT < 50", "--deleted"});
  EXPECT_EQ(deleted.out, "3\n") << "the deleted BROWN too";
  OrvalRun eval = Run({"eval", "UPPER(NAME)", "--where", "NAME = 'SM'"});
  EXPECT_EQ(eval.status, 0) << eval.err;
  EXPECT_EQ(eval.out, "") << "exact comparison: no name is SM";
  // The $ operator looks for its left text inside the right one, so the blanks that pad NAME do
  // not matter. Each output line is the record number, a tab and the value.
  eval = Run({"eval", "AGE", "--where", "'SMITH' $ NAME"});
  EXPECT_EQ(eval.out, "1\t25\n");
  eval = Run({"eval", "AGE", "--where", "PAID", "--record", "2"});
  EXPECT_EQ(eval.status, 1) << "record 2 is left out by the condition";
  const std::string csv = home_.File("out.csv");
  OrvalRun exported = Run({"export", "--csv", csv, "--where", ".NOT. PAID", "--fields", "NAME,AGE", "--reverse"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  std::stringstream text;
  // The temporary stream lives to the end of this statement, long enough for its whole buffer to
  // be copied into text.
  text << std::ifstream(csv).rdbuf();
  EXPECT_EQ(text.str(), "NAME,AGE\r\nSMYTHE,30\r\nJONES,40\r\n");
  // The limit counts selected records, not records read: from record 3 on, the deleted BROWN is
  // passed over and SMYTHE is the one record written. JONES also meets the condition but lies
  // before the start.
  OrvalRun limited = Run({"list", "--where", "AGE >= 30", "--limit", "1", "--start", "3", "--fields", "NAME", "--csv"});
  EXPECT_EQ(limited.out, "NAME\r\nSMYTHE\r\n");
}

TEST_F(WhereOption, ExplainTellsHowTheConditionIsAnswered) {
  // JONES (40) and ADAMS (61) are counted; SMYTHE is exactly 30 and is not.
  OrvalRun code = Run({"count", "--where", "AGE > 30", "--explain"});
  EXPECT_EQ(code.status, 0);
  EXPECT_EQ(code.out, "2\n") << "the explanation goes to standard error only";
  EXPECT_NE(code.err.find("where AGE > 30"), std::string::npos) << code.err;
  EXPECT_NE(code.err.find("evaluated by the engine's filter code"), std::string::npos) << code.err;
  EXPECT_NE(code.err.find("every record is evaluated"), std::string::npos) << code.err;
  // The function call on the field takes this condition out of the filter code's reach, unlike the
  // plain comparison above.
  OrvalRun evaluator = Run({"list", "--where", "UPPER(NAME) = 'ADAMS'", "--explain"});
  EXPECT_NE(evaluator.err.find("evaluated by the expression evaluator"), std::string::npos) << evaluator.err;
  OrvalRun none = Run({"count", "--explain"});
  EXPECT_NE(none.err.find("no --where condition"), std::string::npos) << none.err;
}

TEST_F(WhereOption, AWrongConditionFailsTheCommand) {
  OrvalRun syntax = Run({"list", "--where", "AGE >"});
  EXPECT_EQ(syntax.status, 1);
  EXPECT_EQ(syntax.out, "");
  EXPECT_NE(syntax.err.find("does not compile"), std::string::npos) << syntax.err;
  // This one compiles, since AGE + 1 is a good expression, and is refused for its numeric result.
  OrvalRun type = Run({"count", "--where", "AGE + 1"});
  EXPECT_EQ(type.status, 1);
  EXPECT_NE(type.err.find("not a logical expression"), std::string::npos) << type.err;
  // An option without its value is a usage error with exit status 2; a condition that is present
  // but wrong gives 1.
  OrvalRun usage = Run({"list", "--where"});
  EXPECT_EQ(usage.status, 2);
}

TEST_F(WhereOption, RecordsTheConditionCannotBeEvaluatedForFailTheCommand) {
  // A text for the young, a number for the others: the comparison fails for JONES and ADAMS.
  const std::string condition = "IIF(AGE < 35, NAME, AGE) = 'SMYTHE'";
  // SMITH (25) and SMYTHE (30) compare as texts and SMYTHE is still listed; the failure shows in
  // the status and the message. BROWN is 35 and would fail too, but as a deleted record it is not
  // evaluated, so the message counts 2 records.
  OrvalRun list = Run({"list", "--where", condition, "--fields", "NAME", "--csv"});
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "NAME\r\nSMYTHE\r\n");
  EXPECT_NE(list.err.find("could not be evaluated for 2 records (the first is record 2)"), std::string::npos)
      << list.err;
  OrvalRun count = Run({"count", "--where", condition});
  EXPECT_EQ(count.status, 1);
  EXPECT_EQ(count.out, "") << "a count that leaves records out is not printed";
  const std::string csv = home_.File("out.csv");
  OrvalRun exported = Run({"export", "--csv", csv, "--where", condition});
  EXPECT_EQ(exported.status, 1);
  EXPECT_FALSE(std::ifstream(csv).good()) << "an export that left records out is removed";
}

}  // namespace

// The index fixtures: conditions answered through the ranges of their tags.
class WhereOverIndexes : public ::testing::Test {
 protected:
  void SetUp() override { testenv::CopyIndexFixtures(home_); }
  OrvalRun Run(const std::vector<std::string>& args) { return RunOrval(args, home_); }
  // The explanation's lines after the first two (the condition and who evaluates it).
  static std::string RangeLines(const std::string& err) {
    // Each line loses everything up to its first colon, so later colons stay, as the one before
    // "keys > 50000". A line without a colon is kept whole, because npos + 1 wraps to 0.
    std::istringstream in(err);
    std::string line, out;
    for (int n = 0; std::getline(in, line); ++n)
      if (n >= 2) out += line.substr(line.find(':') + 1) + "\n";
    return out;
  }
  testenv::TempDir home_;
};

TEST_F(WhereOverIndexes, ExplainNamesTheRangesThatFilledTheSet) {
  const std::string staff = home_.File("STAFF.DBF");
  // The set is exact when the ranges settle the whole condition, and a superset when a part is
  // left over: no range covers CITY, so the 47 records found by HIRED still need that test. A
  // negated condition names the ranges to leave out instead. The last case takes its range from
  // the NDX file given with --index.
  const struct {
    std::vector<std::string> args;
    std::string lines;
  } cases[] = {
      {{"count", staff, "--explain", "--where", "SALARY > 50000"},
       "   1 index range filled an exact set of 148 records: only they are read and evaluated\n"
       "     tag SALARY of STAFF.MDX: keys > 50000\n"},
      {{"count", staff, "--explain", "--where", "HIRED < {01/01/1990} .AND. CITY = 'Leeds'"},
       "   1 index range filled a superset of 47 records: only they are read and evaluated\n"
       "     tag HIRED of STAFF.MDX: keys < 1990-01-01\n"},
      {{"count", staff, "--explain", "--where", ".NOT. (SALARY > 50000 .AND. UPPER(NAME) = 'OK')"},
       "   2 index ranges filled an exact set of 200 records: only they are read and evaluated\n"
       "     leaving out tag SALARY of STAFF.MDX: keys > 50000, and tag UNAME of STAFF.MDX: keys = 'OK'\n"},
      {{"count", staff, "--explain", "--where", "DEPT = 'DEV'"},
       "   no index range answers it: every record is evaluated\n"},
      {{"list", home_.File("ITEMS.DBF"), "--index", home_.File("ITEMSOLD.NDX"), "--explain", "--where",
        "SOLD >= {01/01/2020}", "--csv"},
       "   1 index range filled an exact set of 23 records: only they are read and evaluated\n"
       "     index ITEMSOLD.NDX: keys >= 2020-01-01\n"},
  };
  for (const auto& k : cases) {
    OrvalRun r = Run(k.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RangeLines(r.err), k.lines) << k.args.back();
  }
}

TEST_F(WhereOverIndexes, ARangedFilterInKeyOrderWithinARange) {
  OrvalRun ranged = Run({"list", home_.File("STAFF.DBF"), "--tag", "SALARY", "--from", "60000", "--to", "65000",
                         "--where", "SALARY > 62000", "--fields", "SALARY", "--csv"});
  // Adding 0 selects the same records but no longer compares the bare field that the tag holds, so
  // the two runs reach one answer by different conditions.
  OrvalRun evaluated = Run({"list", home_.File("STAFF.DBF"), "--tag", "SALARY", "--from", "60000", "--to", "65000",
                            "--where", "SALARY + 0 > 62000", "--fields", "SALARY", "--csv"});
  EXPECT_EQ(ranged.status, 0) << ranged.err;
  // The first and the last line end differ only when a row follows the header, so two empty lists
  // cannot pass as equal.
  EXPECT_NE(ranged.out.find("\r\n"), ranged.out.rfind("\r\n")) << "some records: " << ranged.out;
  EXPECT_EQ(ranged.out, evaluated.out);
}

}  // namespace where_test
