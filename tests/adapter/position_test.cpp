// Positioning through the adapter: on another cursor's record, the move check, and going to
// a record number.
#include <gtest/gtest.h>

#include "adapter/adapter_open.h"
#include "fake_cursor.h"

namespace adaptertest {
namespace {

// Drives an adapter's positioning calls through its ops table. Each test makes adapters over fake
// cursors on a FakeTable, sets the fake's recNo and pendingStatus directly, makes the call and
// reads the fake's state back. Make remembers each adapter it hands out and TearDown closes them,
// so a test must not close one itself.
class PositionTest : public ::testing::Test {
 protected:
  CursorAdapter* Make(FakeTable* table) {
    CursorAdapter* a = NewAdapterOver(NewFakeCursor(table));
    made_.push_back(a);
    return a;
  }
  void TearDown() override {
    for (CursorAdapter* a : made_) a->ops->Close(a);
  }
  static FakeState& S(CursorAdapter* a) { return StateOf(a->tableCursor); }

  FakeTable table_;
  FakeTable otherTable_;
  std::vector<CursorAdapter*> made_;
};

TEST_F(PositionTest, SetToCursorTakesTheOtherCursorsRecordAndCrack) {
  CursorAdapter* a = Make(&table_);
  CursorAdapter* b = Make(&table_);
  S(b).recNo = 6;
  S(b).pendingStatus = ErrRecordDeleted;
  EXPECT_EQ(a->ops->SetToCursor(a, b), 0);
  EXPECT_EQ(S(a).recNo, 6u);
  EXPECT_EQ(S(a).pendingStatus, ErrRecordDeleted);
  EXPECT_EQ(S(b).recNo, 6u);
}

TEST_F(PositionTest, SetToCursorFollowsTheBaseLinksToTheRoot) {
  CursorAdapter* a = Make(&table_);
  CursorAdapter* derived = Make(&table_);
  CursorAdapter* root = Make(&table_);
  // The record must come from the end of the baseCursor links: 9 from root, not 2 from the cursor
  // that was passed in.
  derived->baseCursor = root;
  S(derived).recNo = 2;
  S(root).recNo = 9;
  EXPECT_EQ(a->ops->SetToCursor(a, derived), 0);
  EXPECT_EQ(S(a).recNo, 9u);
}

TEST_F(PositionTest, SetToCursorOnAnotherTableIsRefused) {
  otherTable_.path = "/data/ORDERS.DBF";
  CursorAdapter* a = Make(&table_);
  CursorAdapter* b = Make(&otherTable_);
  S(a).recNo = 3;
  S(b).recNo = 5;
  EXPECT_EQ(a->ops->SetToCursor(a, b), ErrDifferentTables);
  // Had the position been copied before the tables were compared, this would read 5.
  EXPECT_EQ(S(a).recNo, 3u);
}

// Record 3 of ten has two records before it and seven after, so 5 backward becomes 2 and 20
// forward becomes 7. Before the first record all ten lie ahead, so 32767 becomes 10.
TEST_F(PositionTest, MoveCheckLowersEachCountToWhatCouldBePassedAndStaysPut) {
  struct Case {
    uint32_t at;
    int16_t backward, forward;
    int16_t wantBackward, wantForward;
  };
  // Ten records.
  for (const Case& c : {Case{3, 5, 4, 2, 4}, Case{3, 2, 20, 2, 7}, Case{1, 1, 9, 0, 9}, Case{10, 0, 1, 0, 0},
                        Case{kRecNoAfterLast, 3, 0, 3, 0}, Case{kRecNoBeforeFirst, 0, 32767, 0, 10}}) {
    CursorAdapter* a = Make(&table_);
    S(a).recNo = c.at;
    // MoveCheck writes its results through these pointers, so each case works on copies.
    int16_t backward = c.backward, forward = c.forward;
    EXPECT_EQ(a->ops->MoveCheck(a, &backward, &forward), 0);
    EXPECT_EQ(backward, c.wantBackward) << "at " << c.at;
    EXPECT_EQ(forward, c.wantForward) << "at " << c.at;
    EXPECT_EQ(S(a).recNo, c.at);
  }
}

TEST_F(PositionTest, MoveCheckMovesOnlyForCountsGivenAndKeepsOneScratchBookmark) {
  CursorAdapter* a = Make(&table_);
  S(a).recNo = 5;
  int16_t none = 0, two = 2;
  EXPECT_EQ(a->ops->MoveCheck(a, &none, &none), 0);
  EXPECT_EQ(S(a).moves, 0);
  EXPECT_EQ(a->scratchRecord, nullptr);
  EXPECT_EQ(a->ops->MoveCheck(a, &two, &none), 0);
  uint8_t* scratch = a->scratchRecord;
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(a->ops->MoveCheck(a, &none, &two), 0);
  EXPECT_EQ(a->scratchRecord, scratch);
  // One move for each of the two calls that gave a count.
  EXPECT_EQ(S(a).moves, 2);
}

TEST_F(PositionTest, GoToRecNoHandsBackTheBoundsOfTheTable) {
  struct Case {
    uint32_t recNo;
    Result result;
    uint32_t position;
  };
  // A number with the top bit set counts as before the table, like 0, and not as past its end.
  for (const Case& c :
       {Case{1, 0, 1}, Case{10, 0, 10}, Case{11, ErrEndOfTable, kRecNoAfterLast},
        Case{0, ErrBeginOfTable, kRecNoBeforeFirst}, Case{0x80000000u, ErrBeginOfTable, kRecNoBeforeFirst}}) {
    CursorAdapter* a = Make(&table_);
    S(a).recNo = 4;
    // A stale position and status are planted so that each case, refused ones included, must
    // replace both.
    S(a).pendingStatus = ErrRecordDeleted;
    EXPECT_EQ(a->ops->GoToRecNo(a, c.recNo), c.result) << c.recNo;
    EXPECT_EQ(S(a).recNo, c.position) << c.recNo;
    EXPECT_EQ(S(a).pendingStatus, 0);
  }
}

}  // namespace
}  // namespace adaptertest
