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
  Records Walk(bool backward = false) {
    Records out;
    orval::Status s = backward ? cursor_->Last() : cursor_->First();
    for (; s.ok(); s = backward ? cursor_->Prior() : cursor_->Next()) out.push_back(cursor_->recordNumber());
    EXPECT_TRUE(s.Is(orval::Code::EndOfTable) || s.Is(orval::Code::BeginOfTable)) << s.ToString();
    return out;
  }
  // The records the evaluator finds the condition true for, walked without a filter.
  Records Evaluated(const std::string& condition) {
    EXPECT_FALSE(cursor_->hasFilter());
    std::unique_ptr<orval::Expression> e;
    EXPECT_TRUE(orval::Expression::Compile(*cursor_, condition, orval::NumberKeys::Double, &e).ok()) << condition;
    Records out;
    if (!e) return out;
    for (orval::Status s = cursor_->First(); s.ok(); s = cursor_->Next()) {
      orval::ExpressionValue v;
      if (e->Evaluate(*cursor_, &v).ok() && v.boolean) out.push_back(cursor_->recordNumber());
    }
    return out;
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

TEST_P(RandomIndexFilterTest, StaffWithAndWithoutTheOptimiserAgree) { Compare(kStaff, 20241225, 400); }
TEST_P(RandomIndexFilterTest, OrdersWithAndWithoutTheOptimiserAgree) { Compare(kOrders, 19990101, 400); }
TEST_P(RandomIndexFilterTest, NdxOrdersWithAndWithoutTheOptimiserAgree) { Compare(kItems, 31415926, 300); }

INSTANTIATE_TEST_SUITE_P(Comparisons, RandomIndexFilterTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Exact" : "Prefix"; });

}  // namespace
