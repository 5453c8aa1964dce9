// Moving by a count of visible records, and measuring such a move without keeping it.
#include "cursor/navigation.h"
#include "navigation_fixture.h"

namespace navtest {
namespace {

// Short name for the position after the last record, used in the case tables below.
constexpr uint32_t kEnd = kRecNoAfterLast;

// Puts the cursor on start: a record, before the first (0) or after the last (kEnd).
void Place(TableCursor* c, uint32_t start) {
  // A start of 0 takes neither branch, since a newly opened cursor already stands before the first
  // record. Place therefore has to be called before any other move.
  if (start == kEnd) {
    ASSERT_EQ(c->ops->SetToEnd(c), 0);
  } else if (start) {
    ASSERT_EQ(c->ops->SetToRecNo(c, start, nullptr), 0);
  }
}

// One move: the table, where it starts, how far it goes, and the result, the signed count of
// records passed and the position expected afterwards.
struct RelativeCase {
  std::string name;
  uint32_t records;
  std::set<uint32_t> deleted;
  uint16_t includeDeleted;
  uint32_t start;  // 0 before the first, kEnd after the last
  bool crack;
  int32_t offset;
  Result result;
  int32_t moved;
  uint32_t landed;
};

// Every case of a table without deleted records holds with soft delete on (the computed walk)
// and off (the step-by-step walk).
std::vector<RelativeCase> Cases() {
  // The count covers only the records reached: from 1 of 6, a move of 10 reports 5 and lands after
  // the last, and from 4 a move of -10 reports -3 and lands before the first. On a crack at 4, a
  // move of 2 takes 4 as its first step and lands on 5, while -1 goes to 3 as it would without the
  // crack.
  std::vector<RelativeCase> plain = {
      {"Forward", 6, {}, 0, 1, false, 3, 0, 3, 4},
      {"PastTheEnd", 6, {}, 0, 1, false, 10, ErrEndOfTable, 5, kEnd},
      {"ExactlyToTheLast", 6, {}, 0, 1, false, 5, 0, 5, 6},
      {"BeforeTheStart", 6, {}, 0, 4, false, -10, ErrBeginOfTable, -3, 0},
      {"FromBeforeTheFirst", 6, {}, 0, 0, false, 2, 0, 2, 2},
      {"FromAfterTheLast", 6, {}, 0, kEnd, false, -1, 0, -1, 6},
      {"FromAfterTheLastPastTheStart", 6, {}, 0, kEnd, false, -7, ErrBeginOfTable, -6, 0},
      {"CrackCountsAsTheFirstStep", 6, {}, 0, 4, true, 2, 0, 2, 5},
      {"CrackBackward", 6, {}, 0, 4, true, -1, 0, -1, 3},
      {"ZeroBeforeTheFirst", 6, {}, 0, 0, false, 0, ErrBeginOfTable, 0, 0},
      {"ForwardAfterTheLast", 6, {}, 0, kEnd, false, 1, ErrEndOfTable, 0, kEnd},
      {"ZeroReadsTheCurrent", 6, {}, 0, 3, false, 0, 0, 0, 3},
      {"TwoRecordsPlusThree", 2, {}, 0, 1, false, 3, ErrEndOfTable, 1, kEnd},
  };
  std::vector<RelativeCase> all;
  // Taken by value, so the copy can be renamed and switched to showing deleted records after the
  // unchanged case is stored.
  for (RelativeCase c : plain) {
    all.push_back(c);
    c.name += "ShowingDeleted";
    c.includeDeleted = 1;
    all.push_back(c);
  }
  // Hidden records are not counted. With 2 and 3 deleted, two steps from 1 go to 4 and 5; with 6
  // deleted as well, four steps find only those two before the end. When deleted records are
  // shown, two steps land on 3.
  all.push_back({"OverHiddenRecords", 6, {2, 3}, 0, 1, false, 2, 0, 2, 5});
  all.push_back({"BackOverHiddenRecords", 6, {2, 3}, 0, 4, false, -1, 0, -1, 1});
  all.push_back({"PastTheEndOverHidden", 6, {2, 3, 6}, 0, 1, false, 4, ErrEndOfTable, 2, kEnd});
  all.push_back({"VisibleDeletedAreCounted", 6, {2, 3}, 1, 1, false, 2, 0, 2, 3});
  return all;
}

class GetRelativeRecordCase : public NavigationTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(GetRelativeRecordCase, MovesAndCounts) {
  const RelativeCase& t = GetParam();
  WriteNumbered("T.DBF", t.records, t.deleted);
  TableCursor* c = OpenWith("T.DBF", t.includeDeleted);
  ASSERT_NE(c, nullptr);
  Place(c, t.start);
  if (t.crack) {
    // Set after the cursor has been placed, so that the crack belongs to the starting record.
    ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  }
  uint8_t record[28] = {};
  // A value that no case expects, so a count of 0 must have been written by the call.
  int32_t moved = 99;
  EXPECT_EQ(c->ops->GetRelativeRecord(c, t.offset, 0, record, nullptr, &moved), t.result);
  EXPECT_EQ(moved, t.moved);
  EXPECT_EQ(c->currentRecNo, t.landed);
  if (t.result == 0) {
    EXPECT_EQ(NumberOf(record), t.landed);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, GetRelativeRecordCase, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// One measured move. The start doubles as the position expected afterwards, because MoveRelative
// returns to it.
struct MoveCase {
  const char* name;
  std::set<uint32_t> deleted;
  uint32_t start;
  int16_t offset;
  Result result;
  int16_t moved;
  uint32_t delivered;  // the record in the buffer, 0 for none
};

class MoveRelativeCase : public NavigationTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRelativeCase, CountsAndReturns) {
  const MoveCase& t = GetParam();
  WriteNumbered("T.DBF", 6, t.deleted);
  // Cases with deleted records hide them; the others run with deleted records shown.
  TableCursor* c = OpenWith("T.DBF", t.deleted.empty() ? 1 : 0);
  ASSERT_NE(c, nullptr);
  Place(c, t.start);
  // Zeros hold no R, so NumberOf gives 0 when the move runs off the table and delivers no record.
  uint8_t record[28] = {};
  int16_t moved = 99;
  EXPECT_EQ(c->ops->MoveRelative(c, t.offset, record, &moved), t.result);
  EXPECT_EQ(moved, t.moved);
  EXPECT_EQ(NumberOf(record), t.delivered);
  EXPECT_EQ(c->currentRecNo, t.start) << "the position is put back";
  EXPECT_EQ(c->pendingStatus, 0);
}

// With 3 and 4 hidden, one step from 2 delivers 5, and ten steps from 1 count 2, 5 and 6 before
// the end. From after the last record, -10 counts all six records.
INSTANTIATE_TEST_SUITE_P(Moves, MoveRelativeCase,
                         ::testing::Values(MoveCase{"Within", {}, 2, 3, 0, 3, 5},
                                           MoveCase{"PastTheEnd", {}, 2, 10, ErrEndOfTable, 4, 0},
                                           MoveCase{"PastTheStart", {}, 2, -5, ErrBeginOfTable, -1, 0},
                                           MoveCase{"FromAfterTheLast", {}, kEnd, -10, ErrBeginOfTable, -6, 0},
                                           MoveCase{"HiddenWithin", {3, 4}, 2, 1, 0, 1, 5},
                                           MoveCase{"HiddenPastTheEnd", {3, 4}, 1, 10, ErrEndOfTable, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace navtest
