// Record sets: membership, growth, scans in both directions across whole zero words, filling
// and intersecting.
#include "expr/record_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps each set that a test makes and frees them together after it, so the tests themselves free
// nothing.
class RecordSetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (RecordSet* s : sets_) FreeRecordSet(s);
  }
  RecordSet* Make(uint32_t records, const std::vector<uint32_t>& members = {}) {
    RecordSet* s = nullptr;
    EXPECT_EQ(CreateRecordSet(records, &s), 0);
    sets_.push_back(s);
    for (uint32_t n : members) EXPECT_EQ(SetRecord(s, n), 0);
    return s;
  }
  // Lists the members above from. The scan begins after the number handed in, so the default of 0
  // starts at record 1.
  std::vector<uint32_t> Forward(const RecordSet* s, uint32_t from = 0) {
    std::vector<uint32_t> out;
    uint32_t n = from;
    while (NextRecord(s, &n) == 0) out.push_back(n);
    return out;
  }
  // Lists the members below from, highest first; from itself is not reported even when it is a
  // member.
  std::vector<uint32_t> Backward(const RecordSet* s, uint32_t from) {
    std::vector<uint32_t> out;
    uint32_t n = from;
    while (PreviousRecord(s, &n) == 0) out.push_back(n);
    return out;
  }
  std::vector<RecordSet*> sets_;
};

// The pairs 8 and 9, 32 and 33, 64 and 65 lie on both sides of a multiple of 8 or 32, and the
// stretch from 1000 to 199999 is a long run without members.
TEST_F(RecordSetTest, ScansFindMembersAcrossWordsAndBytes) {
  RecordSet* s = Make(200000, {1, 8, 9, 32, 33, 64, 65, 1000, 199999, 200000});
  EXPECT_EQ(Forward(s), (std::vector<uint32_t>{1, 8, 9, 32, 33, 64, 65, 1000, 199999, 200000}));
  // Starts one above the highest member, because the scan leaves out its starting point.
  EXPECT_EQ(Backward(s, 200001), (std::vector<uint32_t>{200000, 199999, 1000, 65, 64, 33, 32, 9, 8, 1}));
  uint32_t n = 200000;
  EXPECT_EQ(NextRecord(s, &n), ErrEndOfTable) << "nothing after the highest member";
  n = 1;
  EXPECT_EQ(PreviousRecord(s, &n), ErrBeginOfTable);
  EXPECT_EQ(Forward(s, 65), (std::vector<uint32_t>{1000, 199999, 200000}));
  EXPECT_EQ(CountRecords(s), 10u);
}

// Record 5 is set twice but counted once, and clearing it a second time succeeds without lowering
// the count again.
TEST_F(RecordSetTest, SettingAndClearingCountOnlyChanges) {
  RecordSet* s = Make(100, {5, 5, 6});
  EXPECT_EQ(CountRecords(s), 2u);
  EXPECT_TRUE(TestRecord(s, 5));
  EXPECT_FALSE(TestRecord(s, 7));
  EXPECT_EQ(ClearRecord(s, 5), 0);
  EXPECT_EQ(ClearRecord(s, 5), 0);
  EXPECT_EQ(CountRecords(s), 1u);
  EXPECT_FALSE(TestRecord(s, 0));
  // Record numbers start at 1: asking for 0 simply finds no member, while setting it is an error.
  EXPECT_EQ(SetRecord(s, 0), ErrInvalidParameter);
}

TEST_F(RecordSetTest, ARecordPastTheCapacityGrowsTheSetByOneStep) {
  RecordSet* s = Make(100);
  // Read from the set instead of assumed to be 100, the number it was created for.
  const uint32_t capacity = s->capacity;
  EXPECT_EQ(SetRecord(s, capacity + 70000), 0);
  EXPECT_TRUE(TestRecord(s, capacity + 70000));
  EXPECT_EQ(s->highest, capacity + 70000);
  EXPECT_EQ(Forward(s), (std::vector<uint32_t>{capacity + 70000}));
  // The capacity is read again because the set has grown by now; this number lies one past what a
  // single further step could hold.
  EXPECT_EQ(SetRecord(s, s->capacity + kRecordSetGrowth + 1), ErrInvalidParameter) << "one step at a time";
  // A test far beyond the capacity answers false.
  EXPECT_FALSE(TestRecord(s, 0xFFFFFFFF));
}

// Thirteen is no multiple of 8, so the filling has to end inside a byte. Member 90 from before
// must be gone afterwards.
TEST_F(RecordSetTest, FillSetsExactlyTheFirstRecords) {
  RecordSet* s = Make(100, {90});
  FillRecordSet(s, 13);
  EXPECT_EQ(CountRecords(s), 13u);
  EXPECT_TRUE(TestRecord(s, 13));
  EXPECT_FALSE(TestRecord(s, 14));
  EXPECT_FALSE(TestRecord(s, 90));
  EXPECT_EQ(Forward(s).size(), 13u);
}

TEST_F(RecordSetTest, IntersectionKeepsCommonMembersAndRecounts) {
  RecordSet* a = Make(1000, {1, 2, 3, 500, 999});
  RecordSet* b = Make(1000, {2, 3, 4, 999});
  // The result is left in the first set, whose five members shrink to three; its count has to
  // follow.
  IntersectRecordSets(a, b);
  EXPECT_EQ(Forward(a), (std::vector<uint32_t>{2, 3, 999}));
  EXPECT_EQ(CountRecords(a), 3u);
}

// Reset enlarges a set made for 10 records to 600000. The highest number is 600000 at once
// although the set is empty, and that last record can then be set.
TEST_F(RecordSetTest, ResetResizesAndClears) {
  RecordSet* s = Make(10, {1, 2});
  ASSERT_EQ(ResetRecordSet(s, 600000), 0);
  EXPECT_EQ(CountRecords(s), 0u);
  EXPECT_EQ(s->highest, 600000u);
  EXPECT_GE(s->capacity, 600000u);
  EXPECT_FALSE(TestRecord(s, 1));
  EXPECT_EQ(SetRecord(s, 600000), 0);
  EXPECT_EQ(Forward(s), (std::vector<uint32_t>{600000}));
}

}  // namespace
