// Record sets: membership, growth, scans in both directions across whole zero words, the set
// operations, and the version watches that tell a set it no longer matches the data.
#include "expr/record_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings.h"

namespace {

using List = std::vector<uint32_t>;

// Make keeps each set in sets_ and TearDown frees them all, so tests use plain pointers and must
// not free a set themselves.
class RecordSetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (RecordSet* s : sets_) FreeRecordSet(s);
  }
  // The new set covers records 1 to records, all absent at first; the members are then added one
  // by one, and duplicates are allowed.
  RecordSet* Make(uint32_t records, const List& members = {}) {
    RecordSet* s = nullptr;
    EXPECT_EQ(CreateRecordSet(records, &s), 0);
    sets_.push_back(s);
    for (uint32_t n : members) EXPECT_EQ(SetRecord(s, n), 0);
    return s;
  }
  // NextRecord looks strictly after n and puts its find back into n, so a start of 0 includes
  // record 1. The loop stops at any error, so a stale set ends it just as the end of the table
  // does.
  static List Forward(RecordSet* s, uint32_t from = 0) {
    List out;
    uint32_t n = from;
    while (NextRecord(s, &n) == 0) out.push_back(n);
    return out;
  }
  // The search is strictly below n: to include the top member, start one above it.
  static List Backward(RecordSet* s, uint32_t from) {
    List out;
    uint32_t n = from;
    while (PreviousRecord(s, &n) == 0) out.push_back(n);
    return out;
  }
  // Fails the test if the set cannot answer, so it suits only records the set covers.
  static bool Has(RecordSet* s, uint32_t n) {
    bool bit = false;
    EXPECT_EQ(TestRecord(s, n, &bit), 0) << n;
    return bit;
  }
  std::vector<RecordSet*> sets_;
};

TEST_F(RecordSetTest, ScansFindMembersAcrossWordsAndBytes) {
  // The members sit on both sides of byte edges (8 and 9) and word edges (32 and 33, 64 and 65),
  // with a long run of zero words between 1000 and 199999.
  RecordSet* s = Make(200000, {1, 8, 9, 32, 33, 64, 65, 1000, 199999, 200000});
  EXPECT_EQ(Forward(s), (List{1, 8, 9, 32, 33, 64, 65, 1000, 199999, 200000}));
  EXPECT_EQ(Backward(s, 200001), (List{200000, 199999, 1000, 65, 64, 33, 32, 9, 8, 1}));
  uint32_t n = 200000;
  EXPECT_EQ(NextRecord(s, &n), ErrEndOfTable) << "nothing after the highest member";
  n = 1;
  EXPECT_EQ(PreviousRecord(s, &n), ErrBeginOfTable);
  EXPECT_EQ(Forward(s, 65), (List{1000, 199999, 200000}));
  EXPECT_EQ(CountRecords(s), 10u);
  RecordSet* empty = Make(100);
  n = 0;
  EXPECT_EQ(NextRecord(empty, &n), ErrEndOfTable);
}

TEST_F(RecordSetTest, SettingAndClearingCountOnlyChanges) {
  RecordSet* s = Make(100, {5, 5, 6});
  EXPECT_EQ(CountRecords(s), 2u);
  EXPECT_TRUE(Has(s, 5));
  EXPECT_FALSE(Has(s, 7));
  EXPECT_EQ(ClearRecord(s, 5), 0);
  // Clearing an absent record succeeds and must not lower the count a second time.
  EXPECT_EQ(ClearRecord(s, 5), 0);
  EXPECT_EQ(CountRecords(s), 1u);
  // Asking about record 0 gives a plain no, while setting or clearing it is refused.
  EXPECT_FALSE(Has(s, 0));
  EXPECT_EQ(SetRecord(s, 0), ErrInvalidParameter);
  EXPECT_EQ(ClearRecord(s, 0), ErrInvalidParameter);
}

TEST_F(RecordSetTest, ARecordPastTheCapacityGrowsTheSetUntilItFits) {
  RecordSet* s = Make(100);
  // Kept because the set may have more room than the 100 asked for, and the next record but one is
  // to lie well past that.
  const uint32_t capacity = s->capacity;
  EXPECT_EQ(SetRecord(s, 70000), 0) << "a record of 70,000 in a set made for 100";
  EXPECT_GE(s->capacity, 70000u);
  EXPECT_EQ(SetRecord(s, capacity + 70000), 0);
  // Another program may append more than one growth step at a time.
  const uint32_t far = s->capacity + 3 * kRecordSetGrowth + 17;
  EXPECT_EQ(SetRecord(s, far), 0);
  EXPECT_GE(s->capacity, far);
  EXPECT_EQ(ClearRecord(s, far + 100), 0);
  // The three records set far out are counted although the coverage has not reached them.
  EXPECT_EQ(CountRecords(s), 3u);
  EXPECT_EQ(s->highest, 100u) << "the records between were never decided";
  bool bit = false;
  EXPECT_EQ(TestRecord(s, 70000, &bit), ErrRecordSetStale);
  // A record just above the covered ones extends the coverage.
  EXPECT_EQ(SetRecord(s, 101), 0);
  // Clearing decides a record as much as setting does, so the coverage moves on to 102.
  EXPECT_EQ(ClearRecord(s, 102), 0);
  EXPECT_EQ(s->highest, 102u);
  EXPECT_EQ(Forward(s), (List{101})) << "the members further out wait for the records between";
}

TEST_F(RecordSetTest, ARecordTheSetDoesNotCoverIsNoAnswer) {
  RecordSet* s = Make(100, {3});
  // Starts as true to show that the bit is written even when the answer is refused.
  bool bit = true;
  EXPECT_EQ(TestRecord(s, 101, &bit), ErrRecordSetStale) << "appended after the set was made";
  EXPECT_FALSE(bit);
  EXPECT_EQ(TestRecord(s, 0xFFFFFFFF, &bit), ErrRecordSetStale);
  EXPECT_EQ(SetRecord(s, 101), 0);
  EXPECT_TRUE(Has(s, 101));
}

TEST_F(RecordSetTest, FillClearAndInvertCoverTheRecordsGiven) {
  RecordSet* s = Make(100, {90});
  // Filling sets the coverage as well: it shrinks from 100 to 13, and member 90 is gone.
  FillRecordSet(s, 13);
  EXPECT_EQ(CountRecords(s), 13u);
  EXPECT_TRUE(Has(s, 13));
  bool bit = true;
  EXPECT_EQ(TestRecord(s, 14, &bit), ErrRecordSetStale) << "the set now covers 1 to 13";
  EXPECT_EQ(Forward(s).size(), 13u);
  // Here the coverage grows from 13 to 50, with every record in it absent.
  ClearRecordSet(s, 50);
  EXPECT_EQ(CountRecords(s), 0u);
  EXPECT_EQ(s->highest, 50u);
  EXPECT_EQ(Forward(s), List{});

  RecordSet* t = Make(10, {2, 3});
  InvertRecordSet(t, 10);
  EXPECT_EQ(Forward(t), (List{1, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(CountRecords(t), 8u);
  // Every partial byte is masked: 1..n for n around byte and word edges.
  for (uint32_t n : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 64007u}) {
    RecordSet* u = Make(n);
    InvertRecordSet(u, n);
    EXPECT_EQ(CountRecords(u), n) << n;
    // The bits behind n in the last byte must stay clear. For n = 9 that is seven bits of the
    // second byte, and a stray one would show as a wrong count or as a member after n.
    uint32_t last = n;
    EXPECT_EQ(NextRecord(u, &last), ErrEndOfTable) << n;
    uint32_t top = n + 1;
    ASSERT_EQ(PreviousRecord(u, &top), 0);
    EXPECT_EQ(top, n);
  }
}

TEST_F(RecordSetTest, IntersectionUnionAndCopyRecount) {
  RecordSet* a = Make(1000, {1, 2, 3, 500, 999});
  RecordSet* b = Make(1000, {2, 3, 4, 999});
  RecordSet* c = Make(1000);
  // Copied before the intersection changes a, so the union below starts from the original five
  // members.
  ASSERT_EQ(CopyRecordSet(c, a), 0);
  IntersectRecordSets(a, b);
  EXPECT_EQ(Forward(a), (List{2, 3, 999}));
  EXPECT_EQ(CountRecords(a), 3u);
  UniteRecordSets(c, b);
  EXPECT_EQ(Forward(c), (List{1, 2, 3, 4, 500, 999}));
  // Five and four members with three in common (2, 3 and 999) make six, so shared records are
  // counted once.
  EXPECT_EQ(CountRecords(c), 6u);
  // A copy takes the other's size: members past the copy's old capacity come along.
  RecordSet* big = Make(700000, {699999});
  RecordSet* small = Make(10, {1});
  // The copy replaces what was there: record 1 of the small set is gone afterwards.
  ASSERT_EQ(CopyRecordSet(small, big), 0);
  EXPECT_EQ(Forward(small), (List{699999}));
  EXPECT_EQ(CountRecords(small), 1u);
  EXPECT_EQ(small->highest, 700000u);
}

TEST_F(RecordSetTest, ResetResizesAndClears) {
  RecordSet* s = Make(10, {1, 2});
  ASSERT_EQ(ResetRecordSet(s, 600000), 0);
  EXPECT_EQ(CountRecords(s), 0u);
  EXPECT_EQ(s->highest, 600000u);
  EXPECT_GE(s->capacity, 600000u);
  EXPECT_FALSE(Has(s, 1));
  EXPECT_EQ(SetRecord(s, 600000), 0);
  EXPECT_EQ(Forward(s), (List{600000}));
}

// A watched object whose version the test sets; it can also fail to answer.
struct Versioned {
  // Must stay the first member, since Current casts a pointer to it back to the whole Versioned.
  WatchedObject object{&kOps};
  uint8_t version = 7;
  bool fails = false;
  int asked = 0;
  static Result Current(WatchedObject* self, uint8_t* version) {
    auto* v = reinterpret_cast<Versioned*>(self);
    ++v->asked;
    *version = v->version;
    // The version has been written by now even on failure, so a caller must go by the result.
    return v->fails ? Result{ErrReadFailed} : Result{0};
  }
  static constexpr WatchedObjectOps kOps{Current};
};

TEST_F(RecordSetTest, WatchesKeepTwoObjectsAtOneVersionEach) {
  RecordSet* s = Make(10);
  Versioned a, b, c;
  EXPECT_EQ(s->lastCheck, 0u) << "no check clock before the first watch";
  EXPECT_EQ(WatchObject(s, &a.object, 7), 0);
  EXPECT_NE(s->lastCheck, 0u);
  EXPECT_EQ(WatchObject(s, &a.object, 7), 0) << "the same object at the same version again";
  EXPECT_EQ(WatchObject(s, &a.object, 8), ErrRecordSetStale) << "the same object at another version";
  EXPECT_EQ(WatchObject(s, &b.object, 1), 0);
  EXPECT_EQ(WatchObject(s, &c.object, 1), ErrRecordSetStale) << "a third object";
  // Frees one of the two slots, which lets the object refused above be taken in below.
  EXPECT_TRUE(ForgetObject(s, &a.object));
  EXPECT_FALSE(ForgetObject(s, &a.object));
  EXPECT_EQ(WatchObject(s, &c.object, 1), 0) << "the emptied slot takes another object";
  ClearWatches(s);
  EXPECT_EQ(s->watches[0].object, nullptr);
  EXPECT_EQ(s->watches[1].object, nullptr);
}

TEST_F(RecordSetTest, AChangedVersionIsSeenOncePerSecondAndStaysSeen) {
  RecordSet* s = Make(20, {4, 9});
  Versioned index;
  index.version = 3;
  ASSERT_EQ(WatchObject(s, &index.object, 3), 0);
  index.version = 4;
  // The watch started the check clock just now, so the new version goes unnoticed and the object
  // is not even asked.
  EXPECT_FALSE(IsRecordSetStale(s)) << "checked at most once every second";
  EXPECT_EQ(index.asked, 0);
  uint32_t n = 0;
  EXPECT_EQ(NextRecord(s, &n), 0);
  host::AdvanceTickCount(kWatchCheckMs);
  bool bit = false;
  EXPECT_EQ(TestRecord(s, 4, &bit), ErrRecordSetStale);
  EXPECT_EQ(index.asked, 1);
  n = 0;
  EXPECT_EQ(NextRecord(s, &n), ErrRecordSetStale) << "a stale set stays stale";
  n = 20;
  EXPECT_EQ(PreviousRecord(s, &n), ErrRecordSetStale);
  // Once stale, the set refuses scans both ways without asking the object again.
  EXPECT_EQ(index.asked, 1);
}

TEST_F(RecordSetTest, AnUnchangedVersionKeepsTheSetAndAFailingAnswerCountsAsAChange) {
  RecordSet* s = Make(20, {4});
  Versioned index;
  ASSERT_EQ(WatchObject(s, &index.object, index.version), 0);
  host::AdvanceTickCount(kWatchCheckMs);
  EXPECT_TRUE(Has(s, 4));
  EXPECT_EQ(index.asked, 1);
  EXPECT_TRUE(Has(s, 4));
  EXPECT_EQ(index.asked, 1) << "not asked again within the second";
  index.fails = true;
  // The check above started a new interval, so the clock has to move again. The version is still
  // the watched one, and the failure alone makes the set stale.
  host::AdvanceTickCount(kWatchCheckMs);
  EXPECT_TRUE(IsRecordSetStale(s));
}

}  // namespace
