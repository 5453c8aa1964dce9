// Filters answered through the index orders: over the index fixtures (several tags, deleted
// records, blank values, FOR, unique and descending tags the ranges must not use), random
// conditions let through the records the evaluator finds them true for, in record order and
// in key order; the plan names the ranges; record changes made after the set was filled, by
// the cursor and by another program, are seen; conditions no index answers fall back to
// evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "exact_switch.h"
#include "expr/record_set.h"
#include "filter_walks.h"
#include "orval/expression.h"
#include "orval/record.h"
#include "settings.h"

namespace {

using Records = std::vector<uint32_t>;
using Plan = orval::FilterPlan;

struct IndexedField {
  const char* name;
  uint16_t number;
  char type;
};

// A fixture table, the index files opened on it beyond its production index, its fields and
// the key expressions its tags hold that conditions may compare.
struct IndexedTable {
  const char* file;
  std::vector<const char*> indexFiles;
  std::vector<IndexedField> fields;
  std::vector<const char*> expressions;
  std::vector<const char*> tags;  // walked in key order ("" with indexFiles: the NDX files)
};

const IndexedTable kStaff = {
    "STAFF.DBF",
    {},
    {{"NAME", 1, 'C'}, {"CITY", 2, 'C'}, {"DEPT", 3, 'C'}, {"SALARY", 4, 'N'}, {"HIRED", 5, 'D'}},
    {"UPPER(NAME)", "upper( name )", "CITY+NAME"},
    {"NAME", "SALARY", "HIRED", "CITYNAME", "DEPT"}};
const IndexedTable kOrders = {
    "ORDERS.DBF",
    {},
    {{"ORDNO", 1, 'N'}, {"CUSTOMER", 2, 'C'}, {"AMOUNT", 3, 'N'}, {"SHIPPED", 4, 'D'}, {"STATUS", 5, 'C'}},
    {"UPPER(CUSTOMER)"},
    {"ORDNO", "OPENORD", "AMOUNT", "BIGCUST", "SHIPPED"}};
const IndexedTable kItems = {"ITEMS.DBF",
                             {"ITEMCODE.NDX", "ITEMQTY.NDX", "ITEMSOLD.NDX"},
                             {{"CODE", 1, 'C'}, {"QTY", 2, 'N'}, {"SOLD", 3, 'D'}},
                             {},
                             {}};

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

std::string Quoted(const std::string& s) { return s.find('\'') == std::string::npos ? "'" + s + "'" : "\"" + s + "\""; }

class IndexFilterTest : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    testenv::CopyIndexFixtures(dir_);
  }
  void Open(const IndexedTable& t, bool readOnly = true) {
    ASSERT_TRUE(db_->OpenTable(t.file, {.readOnly = readOnly}, &cursor_).ok()) << t.file;
    for (const char* index : t.indexFiles) ASSERT_TRUE(cursor_->SetIndexOrder(dir_.File(index)).ok()) << index;
    ASSERT_TRUE(cursor_->SetRecordOrder().ok());
  }
  Records Walk(bool backward = false) { return WalkRecords(*cursor_, backward); }
  // The records the evaluator finds the condition true for, walked without a filter.
  Records Evaluated(const std::string& condition) {
    EXPECT_FALSE(cursor_->hasFilter());
    return EvaluatedRecords(*cursor_, condition);
  }
  Plan PlanOf() {
    Plan plan;
    EXPECT_TRUE(cursor_->GetFilterPlan(&plan).ok());
    return plan;
  }
  std::string Field(uint16_t number) { return std::string(cursor_->FieldBytes(number)); }
  void Change(uint32_t record, const char* field, double value) {
    ASSERT_TRUE(cursor_->GoTo(record).ok());
    orval::Record r;
    ASSERT_TRUE(cursor_->EditRecord(&r).ok());
    ASSERT_TRUE(r.SetNumber(field, value).ok());
    ASSERT_TRUE(cursor_->Update(r).ok());
  }
};

// Conditions over a table's fields and key expressions with constants taken from its records
// (whole, cut, in other letter case, moved a little, blank) and some that no record holds.
class ConditionMaker {
 public:
  ConditionMaker(const IndexedTable& table, uint32_t seed) : table_(table), random_(seed) {}

  // Takes the constants from the cursor's records.
  void Sample(orval::Cursor& cursor) {
    for (orval::Status s = cursor.First(); s.ok(); s = cursor.Next()) {
      for (const IndexedField& f : table_.fields) {
        const std::string bytes(cursor.FieldBytes(f.number));
        if (f.type == 'C') texts_.push_back(Trimmed(bytes));
        if (f.type == 'N') numbers_.push_back(Trimmed(bytes).empty() ? "0" : Trimmed(bytes));
        if (f.type == 'D' && Trimmed(bytes).size() == 8)
          dates_.push_back("{" + bytes.substr(4, 2) + "/" + bytes.substr(6, 2) + "/" + bytes.substr(0, 4) + "}");
      }
    }
    texts_.insert(texts_.end(), {"", "ZZZZ", "A", "a"});
    numbers_.insert(numbers_.end(), {"0", "-1", "50000", "1000", "99999999", "-0.5"});
    dates_.insert(dates_.end(), {"{}", "{01/01/1900}", "{12/31/2099}"});
  }

  std::string Condition(int depth = 0) {
    const int k = depth >= 2 ? Pick(4) : Pick(8);
    switch (k) {
      case 0:
      case 1:
      case 2: return Comparison();
      case 3: return ExpressionComparison();
      case 4: return "(" + Condition(depth + 1) + ") .AND. " + Condition(depth + 1);
      case 5: return Condition(depth + 1) + " .AND. " + Condition(depth + 1);
      case 6: return ".NOT. (" + Condition(depth + 1) + ")";
      default: return Condition(depth + 1) + " .OR. " + Condition(depth + 1);
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  template <typename T>
  const T& Any(const std::vector<T>& v) {
    return v[static_cast<size_t>(Pick(static_cast<int>(v.size())))];
  }
  std::string Op() {
    static const char* ops[] = {"=", "==", "<>", "#", "<", ">", "<=", ">=", "=<", "=>"};
    return ops[Pick(10)];
  }
  std::string Text() {
    std::string t = Any(texts_);
    switch (Pick(4)) {
      case 0: t = t.substr(0, static_cast<size_t>(1 + Pick(3))); break;
      case 1:
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
      default: break;
    }
    return Quoted(t);
  }
  std::string Number() {
    std::string n = Any(numbers_);
    if (Pick(4) == 0) n = std::to_string(std::strtod(n.c_str(), nullptr) + (Pick(2) ? 0.005 : -1));
    return n;
  }
  std::string Constant(char type) { return type == 'C' ? Text() : type == 'N' ? Number() : Any(dates_); }

  std::string Comparison() {
    const IndexedField& f = Any(table_.fields);
    if (Pick(5) == 0) return Constant(f.type) + " " + Op() + " " + f.name;
    return std::string(f.name) + " " + Op() + " " + Constant(f.type);
  }
  std::string ExpressionComparison() {
    if (table_.expressions.empty()) return Comparison();
    return std::string(Any(table_.expressions)) + " " + Op() + " " + Text();
  }

  const IndexedTable& table_;
  std::mt19937 random_;
  std::vector<std::string> texts_, numbers_, dates_;
};

// The conditions, answered with the optimiser's sets and by the evaluator alone, pass the same
// records; in key order they come in the order of the tag's keys.
class RandomIndexFilterTest : public IndexFilterTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    IndexFilterTest::SetUp();
    SetExactComparisons(*engine_, GetParam());
  }
  void TearDown() override {
    SetExactComparisons(*engine_, true);
    IndexFilterTest::TearDown();
  }

  void Compare(const IndexedTable& table, uint32_t seed, int conditions) {
    Open(table);
    ConditionMaker maker(table, seed);
    maker.Sample(*cursor_);
    std::mt19937 random(seed);
    int ranged = 0, exact = 0, superset = 0;
    for (int i = 0; i < conditions; ++i) {
      const std::string condition = maker.Condition();
      ASSERT_TRUE(cursor_->ClearFilter().ok());
      ASSERT_TRUE(cursor_->SetRecordOrder().ok());
      ASSERT_TRUE(cursor_->SetIncludeDeleted(random() % 3 == 0).ok());
      const Records expected = Evaluated(condition);
      // Every few conditions, in the key order of one of the tags.
      const char* tag = nullptr;
      Records keyOrder;
      if (!table.tags.empty() && random() % 4 == 0) {
        tag = table.tags[random() % table.tags.size()];
        ASSERT_TRUE(cursor_->SetOrder(tag).ok()) << tag;
        const std::set<uint32_t> passing(expected.begin(), expected.end());
        for (uint32_t n : Walk())
          if (passing.count(n)) keyOrder.push_back(n);
      }
      ASSERT_TRUE(cursor_->SetFilter(condition).ok()) << condition;
      const Plan plan = PlanOf();
      if (plan.ranges.size()) ++ranged;
      if (plan.records == Plan::Records::Exact) ++exact;
      if (plan.records == Plan::Records::Superset && !plan.ranges.empty()) ++superset;
      const std::string label = condition + (tag ? std::string(" in order ") + tag : std::string());
      if (tag) {
        EXPECT_EQ(Walk(), keyOrder) << label;
        continue;
      }
      EXPECT_EQ(Walk(), expected) << label;
      if (i % 5 == 0) {
        EXPECT_EQ(Walk(true), Records(expected.rbegin(), expected.rend())) << label;
      }
      uint32_t count = 0;
      ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
      EXPECT_EQ(count, expected.size()) << label;
    }
    EXPECT_GT(ranged, conditions / 4) << "index ranges answer many of them";
    EXPECT_GT(exact, 0);
    EXPECT_GT(superset, 0);
  }
};

// What the plan says of a range, in one line.
std::string RangeLine(const orval::FilterRange& r) {
  std::string s = r.negated ? "not " : "";
  s += r.tag.empty() ? r.indexPath.substr(r.indexPath.rfind('/') + 1) : r.tag;
  if (r.hasLow) s += std::string(r.lowInclusive ? " >= " : " > ") + r.low;
  if (r.hasHigh) s += std::string(r.highInclusive ? " <= " : " < ") + r.high;
  if (r.prefix) s += " prefix";
  return s;
}

struct PlanCase {
  const IndexedTable* table;
  const char* condition;
  Plan::Records records;
  std::vector<std::string> ranges;
};

TEST_F(IndexFilterTest, ThePlanNamesTheRangesOfTheTagsThatHoldEveryRecord) {
  const PlanCase cases[] = {
      {&kStaff, "SALARY > 50000", Plan::Records::Exact, {"SALARY > 50000"}},
      {&kStaff, "50000 >= SALARY", Plan::Records::Exact, {"SALARY <= 50000"}},
      {&kStaff, "NAME = 'Ek carla'", Plan::Records::Exact, {"NAME >= Ek carla <= Ek carla"}},
      {&kStaff, "HIRED < {01/01/1990} .AND. CITY = 'Leeds'", Plan::Records::Superset, {"HIRED < 1990-01-01"}},
      {&kStaff, "upper(name) > 'O'", Plan::Records::Exact, {"UNAME > O"}},
      {&kStaff, ".NOT. SALARY > 50000", Plan::Records::Exact, {"not SALARY > 50000"}},
      {&kStaff, "SALARY <> 73079.21", Plan::Records::Exact, {"not SALARY >= 73079.21 <= 73079.21"}},
      {&kStaff,
       "SALARY > 40000 .AND. SALARY <= 45000.5",
       Plan::Records::Exact,
       {"SALARY > 40000", "SALARY <= 45000.5"}},
      // No tag that holds every record in ascending order keys these.
      {&kStaff, "CITY = 'Leeds'", Plan::Records::None, {}},
      {&kStaff, "DEPT = 'DEV'", Plan::Records::None, {}},                 // unique
      {&kStaff, "CITY+NAME > 'Leeds'", Plan::Records::None, {}},          // descending
      {&kOrders, "CUSTOMER = 'Acme'", Plan::Records::None, {}},           // only a FOR tag
      {&kOrders, "AMOUNT > 100", Plan::Records::None, {}},                // descending
      {&kOrders, "STATUS = 'O'", Plan::Records::None, {}},                // unique
      {&kOrders, "ORDNO > 100", Plan::Records::Exact, {"ORDNO > 100"}},   // not the FOR tag on ORDNO
      {&kOrders, "ORDNO < 5 .OR. ORDNO > 100", Plan::Records::None, {}},  // an OR restricts nothing
      {&kItems, "QTY >= 5", Plan::Records::Exact, {"ITEMQTY.NDX >= 5"}},
      {&kItems, "SOLD > {06/30/2020}", Plan::Records::Exact, {"ITEMSOLD.NDX > 2020-06-30"}},
  };
  for (const PlanCase& k : cases) {
    Open(*k.table);
    const Records expected = Evaluated(k.condition);
    ASSERT_TRUE(cursor_->SetFilter(k.condition).ok()) << k.condition;
    const Plan plan = PlanOf();
    EXPECT_EQ(plan.records, k.records) << k.condition;
    std::vector<std::string> ranges;
    for (const orval::FilterRange& r : plan.ranges) ranges.push_back(RangeLine(r));
    EXPECT_EQ(ranges, k.ranges) << k.condition;
    EXPECT_EQ(plan.rangeCount, k.ranges.size()) << k.condition;
    EXPECT_EQ(Walk(), expected) << k.condition;
    ASSERT_TRUE(cursor_->Close().ok());
  }
}

TEST_F(IndexFilterTest, AnEmptyRangeIsAnExactEmptySet) {
  Open(kStaff);
  for (const char* condition :
       {"SALARY > 99999999", "SALARY > 60000 .AND. SALARY < 50000", "NAME = 'Zz'", "HIRED < {01/01/1900}"}) {
    ASSERT_TRUE(cursor_->SetFilter(condition).ok()) << condition;
    const Plan plan = PlanOf();
    EXPECT_EQ(plan.records, Plan::Records::Exact) << condition;
    EXPECT_EQ(plan.setRecords, 0u) << condition;
    EXPECT_TRUE(cursor_->First().Is(orval::Code::EndOfTable)) << condition;
    EXPECT_TRUE(cursor_->Last().Is(orval::Code::BeginOfTable)) << condition;
    uint32_t count = 1;
    ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
    EXPECT_EQ(count, 0u) << condition;
  }
}

TEST_F(IndexFilterTest, RecordsOfARangeTheConditionFailsForAreLeftOutAndCounted) {
  Open(kStaff);
  const Records expected = Evaluated("SALARY > 70000 .AND. SALARY < 80000 .AND. CITY = 'Leeds'");
  const Records failing = Evaluated("SALARY >= 80000");
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(failing.empty());
  // A text below 80000, a number from there on: the comparison with a text fails for those.
  ASSERT_TRUE(cursor_->SetFilter("SALARY > 70000 .AND. IIF(SALARY < 80000, CITY, SALARY) = 'Leeds'").ok());
  const Plan plan = PlanOf();
  EXPECT_EQ(plan.records, Plan::Records::Superset);
  EXPECT_EQ(plan.rangeCount, 1);
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(cursor_->filterFailures(), failing.size()) << "only the set's records are evaluated";
  EXPECT_EQ(cursor_->firstFilterFailure(), failing.front());
}

TEST_F(IndexFilterTest, AFilterHoldsInKeyOrderAndWithinARange) {
  Open(kStaff);
  const Records names = Evaluated("NAME > 'M'");
  const std::set<uint32_t> passing(names.begin(), names.end());
  for (const char* tag : {"SALARY", "NAME", "HIRED"}) {
    ASSERT_TRUE(cursor_->ClearFilter().ok());
    ASSERT_TRUE(cursor_->SetOrder(tag).ok());
    orval::KeyBound low, high;
    if (std::string(tag) == "SALARY") {
      low.key = orval::KeyValue::OfNumber(45000);
      high.key = orval::KeyValue::OfNumber(75000);
    } else if (std::string(tag) == "NAME") {
      low.key = orval::KeyValue::OfText("D");
      high.key = orval::KeyValue::OfText("T");
      low.prefix = high.prefix = true;
    } else {
      low.key = orval::KeyValue::OfDate({1990, 1, 1});
      high.key = orval::KeyValue::OfDate({2010, 12, 31});
    }
    ASSERT_TRUE(cursor_->SetRange(&low, &high).ok()) << tag;
    Records wanted;
    for (uint32_t n : Walk())
      if (passing.count(n)) wanted.push_back(n);
    ASSERT_FALSE(wanted.empty()) << tag;
    ASSERT_TRUE(cursor_->SetFilter("NAME > 'M'").ok());
    EXPECT_EQ(PlanOf().rangeCount, 1);
    EXPECT_EQ(Walk(), wanted) << tag;
    EXPECT_EQ(Walk(true), Records(wanted.rbegin(), wanted.rend())) << tag;
    uint32_t count = 0;
    ASSERT_TRUE(cursor_->VisibleCount(&count).ok());
    EXPECT_EQ(count, wanted.size()) << tag;
  }
}

// Records changed after the filter's set was filled: the cursor's own change, another cursor's
// and another program's are all seen.
class ChangedUnderAFilterTest : public IndexFilterTest {
 protected:
  static constexpr double kAbove = 95000;
  static constexpr double kBelow = 1000;
  // Above 80000 and below it, visible, and not yet kAbove or kBelow.
  void Pick(uint32_t* in, uint32_t* out) {
    const Records high = Evaluated("SALARY > 80000 .AND. SALARY < 90000");
    const Records low = Evaluated("SALARY > 20000 .AND. SALARY < 30000");
    ASSERT_FALSE(high.empty());
    ASSERT_FALSE(low.empty());
    *in = high.front();
    *out = low.front();
  }
  void SetFilterAndWalk() {
    ASSERT_TRUE(cursor_->SetFilter("SALARY > 80000").ok());
    ASSERT_EQ(PlanOf().records, Plan::Records::Exact);
    before_ = Walk();
  }
  // What the filter lets through now, against what the evaluator finds in the table.
  void ExpectSeen(uint32_t in, uint32_t out) {
    const Records now = Walk();
    EXPECT_EQ(std::count(now.begin(), now.end(), in), 0) << "record " << in << " fell below";
    EXPECT_EQ(std::count(now.begin(), now.end(), out), 1) << "record " << out << " rose above";
    ASSERT_TRUE(cursor_->SetOrder("SALARY").ok());
    const Records keyOrder = Walk();
    ASSERT_FALSE(keyOrder.empty());
    EXPECT_EQ(keyOrder.back(), out) << "the highest salary now";
    ASSERT_TRUE(cursor_->SetRecordOrder().ok());
    ASSERT_TRUE(cursor_->ClearFilter().ok());
    EXPECT_EQ(now, Evaluated("SALARY > 80000"));
  }
  Records before_;
};

TEST_F(ChangedUnderAFilterTest, ByThisCursorAndAnotherOfTheSameClient) {
  Open(kStaff, false);
  uint32_t in = 0, out = 0;
  Pick(&in, &out);
  SetFilterAndWalk();
  ASSERT_EQ(std::count(before_.begin(), before_.end(), in), 1);
  // The filtered cursor can stand only on a record that passes; another cursor changes the one
  // that does not.
  Change(in, "SALARY", kBelow);
  std::unique_ptr<orval::Cursor> other;
  ASSERT_TRUE(db_->OpenTable(kStaff.file, {}, &other).ok());
  ASSERT_TRUE(other->GoTo(out).ok());
  orval::Record r;
  ASSERT_TRUE(other->EditRecord(&r).ok());
  ASSERT_TRUE(r.SetNumber("SALARY", kAbove).ok());
  ASSERT_TRUE(other->Update(r).ok());
  other.reset();
  ExpectSeen(in, out);
}

TEST_F(ChangedUnderAFilterTest, ByAnotherProgramThroughTheVersionWatch) {
  Open(kStaff, false);
  uint32_t in = 0, out = 0;
  Pick(&in, &out);
  SetFilterAndWalk();
  const std::string orval = testenv::BuildDir() + "/bin/orval";
  const std::string table = dir_.File(kStaff.file);
  for (auto [record, value] : {std::pair{in, kBelow}, std::pair{out, kAbove}}) {
    const std::string command = orval + " update " + table + " " + std::to_string(record) +
                                " SALARY=" + std::to_string(static_cast<int>(value)) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The set's watches and the table's shared view are asked again after their pause.
  host::AdvanceTickCount(kWatchCheckMs);
  ExpectSeen(in, out);
}

TEST_P(RandomIndexFilterTest, StaffWithAndWithoutTheOptimiserAgree) { Compare(kStaff, 20241225, 400); }
TEST_P(RandomIndexFilterTest, OrdersWithAndWithoutTheOptimiserAgree) { Compare(kOrders, 19990101, 400); }
TEST_P(RandomIndexFilterTest, NdxOrdersWithAndWithoutTheOptimiserAgree) { Compare(kItems, 31415926, 300); }

INSTANTIATE_TEST_SUITE_P(Comparisons, RandomIndexFilterTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Exact" : "Prefix"; });

}  // namespace
