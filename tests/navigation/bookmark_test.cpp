// Bookmarks and positions taken from other cursors.
#include "cursor/navigation.h"
#include "navigation_fixture.h"

namespace navtest {
namespace {

using BookmarkTest = NavigationTest;

// The cursor itself gives the size, so the tests treat a bookmark as opaque bytes. The cursor does
// not move.
Bytes Take(TableCursor* c) {
  Bytes b(c->ops->GetBookmarkSize(c));
  EXPECT_EQ(c->ops->GetBookmark(c, b.data()), 0);
  return b;
}

// The result starts at 9, which is no valid order, so a call that succeeds without setting it
// still fails the caller's check. 1 means a lies after b, -1 before it.
int16_t Compare(TableCursor* c, const Bytes& a, const Bytes& b) {
  int16_t result = 9;
  EXPECT_EQ(c->ops->CompareBookmarks(c, a.data(), b.data(), &result), 0);
  return result;
}

TEST_F(BookmarkTest, BookmarksOrderByRecordNumberWithTheEndsOutside) {
  WriteNumbered("T.DBF", 8);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  // Taken before any move, so it stands for the position of a freshly opened cursor, ahead of
  // record 1.
  Bytes before = Take(c);
  ASSERT_EQ(c->ops->SetToRecNo(c, 5, nullptr), 0);
  Bytes five = Take(c);
  ASSERT_EQ(c->ops->SetToRecNo(c, 6, nullptr), 0);
  Bytes six = Take(c);
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  Bytes after = Take(c);
  EXPECT_EQ(Compare(c, after, five), 1);
  EXPECT_EQ(Compare(c, five, after), -1);
  EXPECT_EQ(Compare(c, before, five), -1);
  EXPECT_EQ(Compare(c, five, six), -1);
  EXPECT_EQ(Compare(c, six, five), 1);
  EXPECT_EQ(Compare(c, five, five), 0);
  // The crack is part of the position but not of the order.
  ASSERT_EQ(c->ops->SetToRecNo(c, 5, nullptr), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  Bytes fiveOnCrack = Take(c);
  EXPECT_EQ(Compare(c, fiveOnCrack, five), 0);
}

TEST_F(BookmarkTest, ABookmarkRestoresRecordAndCrack) {
  WriteNumbered("T.DBF", 8);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 5, nullptr), 0);
  ASSERT_EQ(c->ops->SetPendingStatus(c, ErrRecordDeleted), 0);
  Bytes mark = Take(c);
  // Moving away clears the pending status, so the crack seen below can only have come from the
  // bookmark.
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  EXPECT_EQ(c->pendingStatus, 0);
  ASSERT_EQ(c->ops->SetToBookmark(c, mark.data()), 0);
  uint8_t record[28];
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrRecordDeleted);
  // On a restored crack, next reads record 5 itself; had only the record number come back, it
  // would read 6.
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 5u);
  uint32_t n = 0;
  ASSERT_EQ(c->ops->GetRecNo(c, &n), 0);
  EXPECT_EQ(n, 5u);
}

// Two cursors share one file and a third is open on another with the same number of records, so
// only the file's identity can make the last call fail.
TEST_F(BookmarkTest, SetToCursorTakesThePositionOfACursorOnTheSameFileOnly) {
  WriteNumbered("T.DBF", 8);
  WriteNumbered("U.DBF", 8);
  TableCursor* a = OpenWith("T.DBF", 1);
  TableCursor* b = OpenWith("T.DBF", 1);
  TableCursor* other = OpenWith("U.DBF", 1);
  ASSERT_TRUE(a && b && other);
  ASSERT_EQ(a->ops->SetToRecNo(a, 6, nullptr), 0);
  ASSERT_EQ(a->ops->SetPendingStatus(a, ErrRecordDeleted), 0);
  ASSERT_EQ(b->ops->SetToCursor(b, a), 0);
  EXPECT_EQ(b->currentRecNo, 6u);
  EXPECT_EQ(b->pendingStatus, ErrRecordDeleted);
  ASSERT_EQ(other->ops->SetToRecNo(other, 2, nullptr), 0);
  EXPECT_EQ(other->ops->SetToCursor(other, a), ErrDifferentTables);
  // A refused call must leave the cursor as it was: still on record 2, with neither the position
  // nor the crack of the other taken over.
  EXPECT_EQ(other->currentRecNo, 2u);
  EXPECT_EQ(other->pendingStatus, 0);
}

}  // namespace
}  // namespace navtest
