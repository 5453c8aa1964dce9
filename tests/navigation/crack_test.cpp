// Cracks: the position just before a record that the engine reports gone, or where a filter
// callback stopped a walk.
#include "cursor/filter_list.h"
#include "cursor/navigation.h"
#include "navigation_fixture.h"

namespace navtest {
namespace {

using CrackTest = NavigationTest;

// The engine reports a record as gone after deleting it: here it is marked deleted in the file
// and the crack is set as the engine would.
TEST_F(CrackTest, AfterADeleteNextReadsTheFollowingRecordAndPriorThePrecedingOne) {
  WriteNumbered("T.DBF", 10);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 7, nullptr), 0);
  PatchDeleteFlag("T.DBF", 7, '*');
  ASSERT_EQ(c->ops->RereadTable(c), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  uint8_t record[28];
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrRecordDeleted);
  uint32_t seven = 7;
  EXPECT_EQ(c->ops->GetRecordAt(c, &seven, 0, record, nullptr), ErrRecordDeleted) << "the crack's status";
  Bytes bookmark(6);
  ASSERT_EQ(c->ops->GetBookmark(c, bookmark.data()), 0);
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 8u) << "record 7 itself is hidden now";
  ASSERT_EQ(c->ops->SetToBookmark(c, bookmark.data()), 0);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 6u);
  EXPECT_EQ(c->pendingStatus, 0);
}

TEST_F(CrackTest, NextOnACrackReadsTheRecordUnderIt) {
  WriteNumbered("T.DBF", 10);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 7, nullptr), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 7u);
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 8u);
  // Clearing the crack puts the cursor back on its record.
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, 0), 0);
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 8u);
}

TEST_F(CrackTest, ACrackBeforeTheFirstRecordIsNoCrack) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 1u);
}

TEST_F(CrackTest, AFilterCallbackThatStopsLeavesTheCursorOnACrack) {
  WriteNumbered("T.DBF", 6);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* filter = nullptr;
  ASSERT_EQ(c->ops->AddFilter(c, 0, 1, 0, nullptr, reinterpret_cast<void*>(StopAtFour), &filter), 0);
  ASSERT_EQ(c->ops->ActivateFilter(c, filter), 0);
  Result end = 0;
  EXPECT_EQ(WalkForward(c, &end), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(end, ErrEndOfTable);
  EXPECT_EQ(c->currentRecNo, 4u);
  EXPECT_EQ(c->pendingStatus, ErrEndOfTable);
  uint8_t record[28];
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrEndOfTable);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 3u);
}

}  // namespace
}  // namespace navtest
