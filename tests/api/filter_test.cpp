// Cursor::SetFilter: conditions in the xBase expression language restrict movement and counts;
// the plan tells whether the engine's filter code or the expression evaluator answers. A
// randomised comparison holds the filtered walk against the evaluator's own value of the
// condition for every record, over tables with blank, odd and deleted records.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "dbf_writer.h"
#include "exact_switch.h"
#include "filter_walks.h"
#include "orval/expression.h"

namespace filter_test {
namespace {

using List = std::vector<uint32_t>;

// One record of People(): the delete flag, then the fields as they are stored.
std::string Row(char flag, const char* name, const char* age, const char* amount, const char* due, char paid) {
  // The widths add up to the 30 characters of a People() record: 1 for the flag, then 8, 3, 9, 8
  // and 1. Names are padded on the right, the numbers and the date on the left, and an empty
  // string gives a blank field. The widths are only minimums, so a longer value would shift every
  // field after it.
  char row[160];
  std::snprintf(row, sizeof row, "%c%-8s%3s%9s%8s%c", flag, name, age, amount, due, paid);
  return row;
}

// NAME C(8), AGE N(3), AMOUNT N(9,2), DUE D, PAID L.
DbfSpec People() {
  // Record numbers start at 1 in the order of the rows, and the tests below expect fixed numbers
  // and counts, so a row added or moved here changes their results.
  DbfSpec s;
  s.fields = {{"NAME", 'C', 8}, {"AGE", 'N', 3}, {"AMOUNT", 'N', 9, 2}, {"DUE", 'D', 8}, {"PAID", 'L', 1}};
  s.records = {
      Row(' ', "SMITH", "25", "100.00", "20240115", 'T'),  //
      Row(' ', "JONES", "40", "12.50", "20231231", 'F'),   //
      Row('*', "SMITH", "35", "3.00", "20240301", 'Y'),    // deleted
      Row(' ', "SMYTHE", "30", "-100.00", "", '?'),        //
      Row(' ', "", "", "0.00", "19991231", ' '),           //
      Row(' ', "Brown", "61", "250.75", "20240115", 't'),  //
  };
  return s;
}

// Each test writes its own table with Open, then sets filters on cursor_ and compares what Walk
// returns with a fixed list or with the evaluator's answer.
class FilterTest : public ApiFixture<::testing::Test> {
 protected:
  void Open(const DbfSpec& spec) {
    WriteDbf(dir_.File("t.dbf"), spec);
    ASSERT_TRUE(db_->OpenTable("t", {.readOnly = true}, &cursor_).ok());
  }
  List Walk(bool backward = false) { return WalkRecords(*cursor_, backward); }
  // The records whose condition the evaluator finds true, walked without a filter.
  List Evaluated(const std::string& condition) { return EvaluatedRecords(*cursor_, condition); }
  // A helper that returns a value cannot use ASSERT, so a failed call is recorded by EXPECT and
  // the plan comes back as it was constructed.
  orval::FilterPlan Plan() {
    orval::FilterPlan plan;
    EXPECT_TRUE(cursor_->GetFilterPlan(&plan).ok());
    return plan;
  }
};

TEST_F(FilterTest, AConditionRestrictsTheWalkBothWays) {
  Open(People());
  ASSERT_TRUE(cursor_->SetFilter("AGE > 28 .AND. AMOUNT < 200").ok());
  EXPECT_TRUE(cursor_->hasFilter());
  // Record 2 has 40 and 12.50, record 4 has 30 and -100.00. Record 1 fails on its age of 25,
  // record 6 on its amount of 250.75, and record 3 would pass but is deleted.
  EXPECT_EQ(Walk(), (List{2, 4}));
  EXPECT_EQ(Walk(true), (List{4, 2}));
  uint32_t count = 0;
  ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(cursor_->GoTo(1).Is(orval::Code::NoCurrentRecord)) << "a record the filter leaves out";
  ASSERT_TRUE(cursor_->SetIncludeDeleted(true).ok());
  EXPECT_EQ(Walk(), (List{2, 3, 4})) << "a deleted record is filtered like any other";
  orval::FilterPlan plan = Plan();
  EXPECT_TRUE(plan.set);
  EXPECT_TRUE(plan.filterCode);
  EXPECT_EQ(plan.records, orval::FilterPlan::Records::None) << "no index: every record is evaluated";
  ASSERT_TRUE(cursor_->ClearFilter().ok());
  EXPECT_FALSE(cursor_->hasFilter());
  // Deleted records are still included from above, so the walk finds all six rows and not the five
  // visible by default.
  EXPECT_EQ(Walk().size(), 6u);
  EXPECT_FALSE(Plan().set);
}

TEST_F(FilterTest, ASecondFilterReplacesTheFirst) {
  Open(People());
  ASSERT_TRUE(cursor_->SetFilter("PAID").ok());
  EXPECT_EQ(Walk(), (List{1, 6})) << "T, and t; Y is deleted";
  ASSERT_TRUE(cursor_->SetFilter(".NOT. PAID").ok());
  // The '?' of record 4 and the blank of record 5 count as false, so .NOT. lets them through
  // together with the F of record 2.
  EXPECT_EQ(Walk(), (List{2, 4, 5}));
}

TEST_F(FilterTest, WhatTheFilterCodeCannotSayTheEvaluatorAnswers) {
  Open(People());
  struct Case {
    const char* condition;
    bool code;
  };
  // The flag tells whether the filter code is expected to take the condition. Constants the field
  // cannot hold go to the evaluator: 'SMITHERSON' has ten characters for a field of eight, and 3.5
  // has a decimal where AGE has none.
  const Case cases[] = {
      {"NAME = 'SMITH'", true},       {"UPPER(NAME) = 'BROWN'", false},
      {"'MI' $ NAME", false},         {"AGE * 2 > 60", false},
      {"AMOUNT > 100.005", false},  // the field holds two decimals
      {"NAME = 'SMITHERSON'", false}, {"ISBLANK(DUE) .OR. DUE > {01/01/2024}", true},
      {"AGE > 3.5", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(cursor_->SetFilter(c.condition).ok()) << c.condition;
    EXPECT_EQ(Plan().filterCode, c.code) << c.condition;
    EXPECT_EQ(Walk(), Evaluated(c.condition)) << c.condition;
  }
}

TEST_F(FilterTest, AConditionThatIsWrongIsRefused) {
  Open(People());
  orval::CompileFailure failure;
  EXPECT_TRUE(cursor_->SetFilter("AGE >", &failure).Is(orval::Code::NotSupported));
  EXPECT_NE(failure.error, orval::ExprError::Ok);
  EXPECT_TRUE(cursor_->SetFilter("NOSUCH = 1").Is(orval::Code::NotSupported));
  // This one compiles, but its value is a number and not a logical, hence a different code from
  // the two that do not compile.
  EXPECT_TRUE(cursor_->SetFilter("AGE + 1").Is(orval::Code::InvalidType));
  EXPECT_FALSE(cursor_->hasFilter());
  // The refused conditions leave the cursor unfiltered: all records but the deleted one are
  // walked.
  EXPECT_EQ(Walk().size(), 5u);
}

TEST_F(FilterTest, RecordsTheConditionCannotBeEvaluatedForAreLeftOutAndCounted) {
  Open(People());
  // A text for the young, a number for the others: the comparison fails for the second kind.
  ASSERT_TRUE(cursor_->SetFilter("IIF(AGE < 35, NAME, AGE) = 'SMYTHE'").ok());
  // Records 1, 4 and 5 compare their names, and only record 4 holds SMYTHE. Records 2 and 6, aged
  // 40 and 61, compare a number with a text and fail; record 3 is deleted and not reached.
  EXPECT_EQ(Walk(), (List{4}));
  EXPECT_EQ(cursor_->filterFailures(), 2u) << "records 2 and 6";
  EXPECT_EQ(cursor_->firstFilterFailure(), 2u);
  ASSERT_TRUE(cursor_->SetFilter("AGE > 30").ok());
  // Read before any walk under the new filter, so the zero comes from SetFilter itself.
  EXPECT_EQ(cursor_->filterFailures(), 0u) << "a new filter counts anew";
}

TEST_F(FilterTest, AFilterGoesWithItsCursorAndItsEngine) {
  Open(People());
  ASSERT_TRUE(cursor_->SetFilter("AGE > 30").ok());
  ASSERT_TRUE(cursor_->Close().ok());
  Open(People());
  ASSERT_TRUE(cursor_->SetFilter("AGE > 30").ok());
  ASSERT_TRUE(engine_->Shutdown().ok());
  EXPECT_TRUE(cursor_->SetFilter("AGE > 1").Is(orval::Code::InvalidState));
  cursor_.reset();  // after its engine, without touching the driver
}

// Random tables and conditions: whatever answers the filter, the records it lets through are
// those the evaluator finds the condition true for.
class RandomFilterTest : public FilterTest {
 protected:
  // Builds rows of 39 characters, the flag and 38 of fields. Every text and format below has
  // exactly its field's width, which a change to the fields must keep. About one row in eight is
  // deleted, and each number or date is blank about as often.
  DbfSpec RandomTable(std::mt19937& random, int records) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    DbfSpec s;
    s.fields = {{"NAME", 'C', 6}, {"CODE", 'C', 2}, {"AGE", 'N', 3}, {"AMOUNT", 'N', 8, 2},
                {"BIG", 'N', 10}, {"DUE", 'D', 8},  {"PAID", 'L', 1}};
    const char* names[] = {"SMITH ", "SMYTHE", "JONES ", "      ", "AB    ", "ab    ", "A     ", "\xC4RGER "};
    const char* codes[] = {"AA", "AB", "B ", "  ", "ZZ", "a "};
    const char* logicals = "TtYyFfNn? ";
    for (int i = 0; i < records; ++i) {
      char age[16], amount[32], big[32], due[48];
      // The ages run from -10 to 109, so the sign or the third digit still fits the three
      // characters.
      std::snprintf(age, sizeof age, "%3d", pick(120) - 10);
      std::snprintf(amount, sizeof amount, "%8.2f", (pick(40001) - 20000) / 100.0);
      std::snprintf(big, sizeof big, "%10d", pick(2000001) - 1000000);
      // Days stop at 28, so every month and year drawn gives a valid date.
      std::snprintf(due, sizeof due, "%04d%02d%02d", 1999 + pick(30), 1 + pick(12), 1 + pick(28));
      std::string r = pick(8) == 0 ? "*" : " ";
      r += names[pick(8)];
      r += codes[pick(6)];
      r += pick(8) ? age : "   ";
      r += pick(8) ? amount : "        ";
      r += pick(8) ? big : "          ";
      r += pick(8) ? due : "        ";
      r += logicals[pick(10)];
      s.records.push_back(r);
    }
    return s;
  }

  // Builds a condition as text by recursion. The operator is drawn on every call, even for the
  // forms that do not use it, and the same random stream then supplies the operands.
  std::string RandomCondition(std::mt19937& random, int depth) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* ops[] = {"=", "==", "<>", "#", "<", ">", "<=", ">=", "=<", "=>"};
    const std::string op = ops[pick(10)];
    const char* texts[] = {"'SMITH'", "'SM'", "'SMITHSON'", "'SMITH   '", "''",  "'AB'",
                           "'ab'",    "' '",  "\"A\"",      "'ZZ'",       "'B '"};
    const char* numbers[] = {"0", "30", "-5", "25.5", "100", "99.99", "-100.00", "1000000", "-0", "1E2", ".5"};
    const char* dates[] = {"{01/15/2010}", "{12/31/1999}", "{02/29/2024}", "{}", "{  /  /    }"};
    auto number = [&] { return std::string(numbers[pick(11)]); };
    // From depth 3 on only the simple forms 0 to 7 are drawn, which ends the recursion: a
    // condition joins at most eight of them.
    const int k = depth >= 3 ? pick(8) : pick(14);
    switch (k) {
      case 0: return "NAME " + op + " " + texts[pick(11)];
      case 1: return std::string(texts[pick(11)]) + " " + op + " NAME";
      case 2: return "CODE " + op + " " + texts[pick(11)];
      case 3: return "AGE " + op + " " + number();
      case 4: return "AMOUNT " + op + " " + number();
      case 5: return number() + " " + op + " BIG";
      case 6: return "DUE " + op + " " + dates[pick(5)];
      case 7: {
        const char* logical[] = {"PAID",          ".NOT. PAID",   "PAID = .T.",    "PAID <> .F.",
                                 "ISBLANK(PAID)", "ISBLANK(AGE)", "ISBLANK(NAME)", "ISBLANK(DUE)"};
        return logical[pick(8)];
      }
      case 8: return "(" + RandomCondition(random, depth + 1) + ") .AND. " + RandomCondition(random, depth + 1);
      // Without parentheses the operators' precedence decides the grouping when this text lands
      // inside another condition. Both sides of the test get the same text, so any grouping will
      // do as long as they agree on it.
      case 9: return RandomCondition(random, depth + 1) + " .OR. " + RandomCondition(random, depth + 1);
      case 10: return ".NOT. " + RandomCondition(random, depth + 1);
      // This form and the next compare a computed value, which the filter code does not take, so
      // conditions for the evaluator get mixed in.
      case 11: return "UPPER(NAME) " + op + " " + texts[pick(11)];
      case 12: return "AGE + 1 " + op + " " + number();
      default: return "(" + RandomCondition(random, depth + 1) + ")";
    }
  }

  // One generator, started from the seed, makes the table and then all the conditions, so an extra
  // draw anywhere changes everything after it.
  void Compare(uint32_t seed, bool exact) {
    std::mt19937 random(seed);
    Open(RandomTable(random, 300));
    SetExactComparisons(*engine_, exact);
    int code = 0;
    for (int i = 0; i < 800; ++i) {
      const std::string condition = RandomCondition(random, 0);
      ASSERT_TRUE(cursor_->SetIncludeDeleted(random() % 2 == 0).ok());
      // The previous filter has to go before Evaluated runs, or the expected list would be drawn
      // only from the records that filter lets through.
      ASSERT_TRUE(cursor_->ClearFilter().ok());
      const List expected = Evaluated(condition);
      ASSERT_TRUE(cursor_->SetFilter(condition).ok()) << condition;
      if (Plan().filterCode) ++code;
      EXPECT_EQ(Walk(), expected) << condition;
      uint32_t count = 0;
      ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
      EXPECT_EQ(count, expected.size()) << condition;
    }
    // Guards the test itself: if every condition went to the evaluator, the comparisons above
    // would pass without trying the filter code.
    EXPECT_GT(code, 30) << "the filter code answers many of them";
    SetExactComparisons(*engine_, true);
  }
};

// The two runs differ in seed as well as in mode, so they cover different tables and conditions.
TEST_F(RandomFilterTest, TheFilterAgreesWithTheEvaluatorInExactMode) { Compare(20240115, true); }
TEST_F(RandomFilterTest, TheFilterAgreesWithTheEvaluatorInPrefixMode) { Compare(19991231, false); }

}  // namespace
}  // namespace filter_test
