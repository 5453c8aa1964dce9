// The engine's sort service through its ordinal, on a stand-in of the key table: the order it
// produces against std::stable_sort, within one run and across many merged from temporary
// files; equal keys by record number; the descending flag; the collation the slots hand out;
// failures and cancellation passed on with nothing left in the temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "sort.h"
#include "sort_test_support.h"
#include "test_env.h"

namespace {

using Layout = KeyTableDouble::Layout;
using sorttest::EntrySpec;
using sorttest::Expected;
using sorttest::MakeEntries;
using sorttest::OpenFilesUnder;

// Every test sorts with TMPDIR pointing at a directory of its own and puts the budget back.
class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    hadTmpDir_ = old != nullptr;
    if (old) oldTmpDir_ = old;
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    unsetenv("ORVAL_SORT_KB");
    OrvalSetSortMemoryKb(0);
  }
  void TearDown() override {
    OrvalSetSortMemoryKb(0);
    if (hadTmpDir_)
      setenv("TMPDIR", oldTmpDir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  struct Outcome {
    Result result = 0;
    std::vector<uint8_t> output;   // what the sort wrote
    size_t tempFilesAtFirstWrite;  // descriptors open under TMPDIR when the first block came
    SortParameters parameters;
  };
  using Adjust = std::function<void(KeyTableDouble&, SortParameters&)>;

  // Sorts the input through a fresh key table double, which table() shows afterwards;
  // adjust may change its knobs and the parameter block first.
  Outcome Sort(const Layout& layout, const std::vector<uint8_t>& input, const Adjust& adjust = {}) {
    Outcome o{};
    const size_t size = layout.EntrySize();
    table_ = std::make_unique<KeyTableDouble>(
        layout, input.size() / size, [&](uint64_t i, uint8_t* e) { std::memcpy(e, input.data() + i * size, size); },
        [&](const uint8_t* entries, uint32_t count) -> Result {
          if (o.output.empty()) o.tempFilesAtFirstWrite = OpenFilesUnder(tmp_.path());
          o.output.insert(o.output.end(), entries, entries + size_t{count} * size);
          return 0;
        });
    o.parameters = table_->Parameters();
    if (adjust) adjust(*table_, o.parameters);
    o.result = EngineSortTable(&o.parameters);
    return o;
  }
  KeyTableDouble& table() { return *table_; }

  void ExpectNothingLeft() {
    EXPECT_EQ(OpenFilesUnder(tmp_.path()), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
  }
  void WithoutTempDirectory() { setenv("TMPDIR", (tmp_.path() + "/missing").c_str(), 1); }
  void WithTempDirectory() { setenv("TMPDIR", tmp_.path().c_str(), 1); }

  testenv::TempDir tmp_;

 private:
  std::unique_ptr<KeyTableDouble> table_;
  std::string oldTmpDir_;
  bool hadTmpDir_ = false;
};

struct OrderCase {
  const char* name;
  EntrySpec spec;
  size_t entries;
  uint32_t budgetKb;  // 0: the default
  bool descending;
  FieldCompareProc keyCompare;
  bool spills;  // more than one run: temporary files are needed
};

const OrderCase kOrderCases[] = {
    {"in memory", {{4, 20, 0}, 1000}, 5000, 0, false, nullptr, false},
    {"in memory, descending", {{4, 20, 0}, 1000}, 5000, 0, true, nullptr, false},
    {"1 KB: many levels of runs", {{4, 20, 0}, 500}, 20000, 1, false, nullptr, true},
    {"1 KB, descending", {{4, 20, 0}, 500}, 20000, 1, true, nullptr, true},
    {"8-byte record numbers and a filler", {{8, 10, 6}, 3000}, 30000, 4, false, nullptr, true},
    {"108-byte entries, blocks not a multiple of them", {{4, 100, 4}, 2000}, 20000, 8, true, nullptr, true},
    {"one-byte keys", {{4, 1, 0}, 256}, 10000, 1, true, nullptr, true},
    {"the collation of the slots", {{4, 20, 0}, 300, true}, 20000, 2, false, sorttest::FoldedCompare, true},
    {"the collation, descending", {{4, 20, 0}, 300, true}, 20000, 2, true, sorttest::FoldedCompare, true},
    {"whole blocks: the end comes with no entries", {{4, 28, 0}, 100}, 4096, 0, false, nullptr, false},
    {"a few large runs", {{4, 28, 0}, 100}, 40000, 128, false, nullptr, true},
};

TEST_F(SortTest, SortsAsStableSortDoesWithinAndBeyondTheBudget) {
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    OrvalSetSortMemoryKb(c.budgetKb);
    const std::vector<uint8_t> input = MakeEntries(c.spec, c.entries, c.entries);
    auto adjust = [&](KeyTableDouble& t, SortParameters& p) {
      t.keyCompare = c.keyCompare;
      p.descending[0] = c.descending ? 1 : 0;
    };
    Outcome o = Sort(c.spec.layout, input, adjust);
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.output == Expected(input, c.spec.layout, o.parameters, c.keyCompare));
    EXPECT_EQ(table().setToBeginCalls, 1u);
    EXPECT_LE(table().largestReadBytes, kSortMaxBlockBytes);
    EXPECT_LE(table().largestWriteBytes, kSortMaxBlockBytes);
    // Runs live in temporary files, unlinked from the moment they are made.
    EXPECT_EQ(o.tempFilesAtFirstWrite > 0, c.spills);
    ExpectNothingLeft();

    // Without a place for temporary files only what fits one run can be sorted.
    WithoutTempDirectory();
    EXPECT_EQ(Sort(c.spec.layout, input, adjust).result, c.spills ? ErrCannotOpen : 0);
    WithTempDirectory();
  }
}

uint32_t RecNoOf(const uint8_t* entry) {
  return uint32_t{entry[0]} << 24 | uint32_t{entry[1]} << 16 | uint32_t{entry[2]} << 8 | entry[3];
}

TEST_F(SortTest, EqualKeysComeOutByRecordNumberInEitherDirection) {
  const Layout layout{4, 12, 0};
  std::vector<uint8_t> input = MakeEntries({layout, 1}, 6000, 7);
  // Two keys on 3000 records each, the record numbers shuffled.
  for (size_t i = 0; i < 6000; ++i) std::memset(input.data() + i * 16 + 4, i % 2 ? 'B' : 'A', 12);
  for (uint32_t budgetKb : {0u, 1u}) {
    for (bool descending : {false, true}) {
      SCOPED_TRACE(testing::Message() << "budget " << budgetKb << " KB, descending " << descending);
      OrvalSetSortMemoryKb(budgetKb);
      Outcome o = Sort(layout, input, [&](KeyTableDouble&, SortParameters& p) { p.descending[0] = descending; });
      ASSERT_EQ(o.result, 0);
      ASSERT_EQ(o.output.size(), input.size());
      for (size_t i = 0; i < 6000; ++i) {
        const uint8_t* e = o.output.data() + i * 16;
        EXPECT_EQ(e[4], (i < 3000) != descending ? 'A' : 'B') << i;
        if (i % 3000 != 0) {
          EXPECT_GT(RecNoOf(e), RecNoOf(e - 16)) << i;
        }
      }
    }
  }
}

TEST_F(SortTest, EntriesEqualInEveryFieldKeepTheirInputOrder) {
  // Sorted by the key alone, with a collation under which keys that differ in case are equal:
  // what decides between them is their order in the input, across runs and levels too.
  // With 1 KB, 3500 entries end in runs of three levels, 15000 in runs merged down to one level.
  const EntrySpec spec{{4, 6, 0}, 40, true};
  for (const auto& [budgetKb, entries] : {std::pair{0u, 15000u}, {1u, 3500u}, {1u, 15000u}}) {
    SCOPED_TRACE(testing::Message() << entries << " entries, budget " << budgetKb << " KB");
    OrvalSetSortMemoryKb(budgetKb);
    const std::vector<uint8_t> input = MakeEntries(spec, entries, 3);
    Outcome o = Sort(spec.layout, input, [](KeyTableDouble& t, SortParameters& p) {
      t.keyCompare = sorttest::FoldedCompare;
      p.fields[1] = 0;
    });
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.output == Expected(input, spec.layout, o.parameters, sorttest::FoldedCompare));
  }
}

TEST_F(SortTest, TheRecordCountIsOnlyAHint) {
  const EntrySpec spec{{4, 20, 0}, 1000};
  const std::vector<uint8_t> input = MakeEntries(spec, 50000, 11);
  for (uint32_t hint : {0u, 10u, 49999u, 50000u, 1000000u}) {
    SCOPED_TRACE(hint);
    Outcome o = Sort(spec.layout, input, [&](KeyTableDouble& t, SortParameters&) { t.countHint = hint; });
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.output == Expected(input, spec.layout, o.parameters, nullptr));
    ExpectNothingLeft();
  }
}

TEST_F(SortTest, AnEmptyTableWritesNothing) {
  EXPECT_EQ(Sort({4, 20, 0}, {}).result, 0);
  EXPECT_EQ(table().writeCalls, 0u);
  EXPECT_EQ(table().readCalls, 1u);
}

TEST_F(SortTest, TheOutputGoesToTheDestination) {
  const Layout layout{4, 20, 0};
  const std::vector<uint8_t> input = MakeEntries({layout, 100}, 3000, 5);
  std::vector<uint8_t> written;
  KeyTableDouble destination(
      layout, 0, [](uint64_t, uint8_t*) {},
      [&](const uint8_t* entries, uint32_t count) {
        written.insert(written.end(), entries, entries + size_t{count} * 24);
        return Result{0};
      });
  KeyTableDouble other(
      {8, 20, 0}, 0, [](uint64_t, uint8_t*) {}, [](const uint8_t*, uint32_t) { return Result{0}; });

  Outcome o =
      Sort(layout, input, [&](KeyTableDouble&, SortParameters& p) { p.destination.cursor = destination.cursor(); });
  ASSERT_EQ(o.result, 0);
  EXPECT_EQ(table().writeCalls, 0u);
  EXPECT_TRUE(written == Expected(input, layout, o.parameters, nullptr));

  // A destination whose entries have another size cannot take them.
  o = Sort(layout, input, [&](KeyTableDouble&, SortParameters& p) { p.destination.cursor = other.cursor(); });
  EXPECT_EQ(o.result, ErrInvalidParameter);
  EXPECT_EQ(other.writeCalls, 0u);
}

TEST_F(SortTest, ParameterBlocksThatDescribeNoSortAreRefused) {
  EXPECT_EQ(EngineSortTable(nullptr), ErrInvalidParameter);
  const std::vector<uint8_t> input(10 * 24, 'k');
  const std::pair<const char*, void (*)(SortParameters&)> mutations[] = {
      {"no source", [](SortParameters& p) { p.source.cursor = nullptr; }},
      {"no destination", [](SortParameters& p) { p.destination.cursor = nullptr; }},
      {"no sort field", [](SortParameters& p) { p.fields[0] = 0; }},
      {"a field the table lacks", [](SortParameters& p) { p.fields[1] = 3; }},
  };
  for (const auto& [name, mutate] : mutations) {
    SCOPED_TRACE(name);
    Outcome o = Sort({4, 20, 0}, input, [&](KeyTableDouble&, SortParameters& p) { mutate(p); });
    EXPECT_EQ(o.result, ErrInvalidParameter);
    EXPECT_EQ(table().writeCalls, 0u);
  }
}

// A failure of the source or of the destination ends the sort at once with that failure, and
// every temporary file is gone.
struct FailureCase {
  const char* name;
  uint32_t budgetKb;
  uint32_t writeFailureAt;
  Result writeFailure;
  uint64_t readFailureAfter;
  Result readFailure;
  Result endAnswer;
  Result expected;
};

const FailureCase kFailureCases[] = {
    {"cancelled at the 70 % report, in memory", 0, 1, ErrInconsistent, UINT64_MAX, 0, ErrEndOfTable, ErrInconsistent},
    {"cancelled at the 70 % report, after runs", 1, 1, ErrInconsistent, UINT64_MAX, 0, ErrEndOfTable, ErrInconsistent},
    {"a write fails, in memory", 0, 2, ErrWriteFailed, UINT64_MAX, 0, ErrEndOfTable, ErrWriteFailed},
    {"a write fails, after runs", 1, 3, ErrWriteFailed, UINT64_MAX, 0, ErrEndOfTable, ErrWriteFailed},
    {"cancelled at the 30 % report, after runs", 1, 0, 0, UINT64_MAX, 0, ErrInconsistent, ErrInconsistent},
    {"a key fails after runs", 1, 0, 0, 5000, ErrKeyBuildFailed, ErrEndOfTable, ErrKeyBuildFailed},
};

TEST_F(SortTest, FailuresAndCancellationArePassedOnWithNoFileLeft) {
  const Layout layout{4, 20, 0};
  const std::vector<uint8_t> input = MakeEntries({layout, 1000}, 20000, 9);
  for (const FailureCase& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    OrvalSetSortMemoryKb(c.budgetKb);
    Outcome o = Sort(layout, input, [&](KeyTableDouble& t, SortParameters&) {
      t.writeFailureAt = c.writeFailureAt;
      t.writeFailure = c.writeFailure;
      t.readFailureAfter = c.readFailureAfter;
      t.readFailure = c.readFailure;
      t.endAnswer = c.endAnswer;
    });
    EXPECT_EQ(o.result, c.expected);
    EXPECT_EQ(table().writeCalls, c.writeFailureAt);
    ExpectNothingLeft();
  }
}

}  // namespace
