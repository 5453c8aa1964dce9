// Walking a table in key order through an order: both ways with deleted records shown and
// hidden, with a client filter, within ranges (their ends, open and closed bounds, none inside),
// relative moves, block reads, counts, bookmarks, a descending and a FOR-condition tag, and
// a walk that goes on past another cursor's change.
#include "keyed_table.h"

namespace ordertest {
namespace {

using OrderWalkTest = KeyedTableTest;

// The two expected lists differ by the deleted records 3, 7, 10 and 13, which stand in kAll at the
// places their keys give them. Neither walk needs a reset beforehand, since a full forward walk
// follows another one further down and still yields the whole list.
TEST_F(OrderWalkTest, WalksBothWaysWithDeletedRecordsShownAndHidden) {
  Result end = 0;
  EXPECT_EQ(Walk(name_, true, &end), kVisible);
  EXPECT_EQ(end, ErrEndOfTable);
  EXPECT_EQ(Walk(name_, false, &end), Reversed(kVisible));
  EXPECT_EQ(end, ErrBeginOfTable);
  ShowDeleted(true);
  EXPECT_EQ(Walk(name_, true), kAll);
  EXPECT_EQ(Walk(name_, false), Reversed(kAll));
  // At the ends the walk stays there.
  EXPECT_EQ(Walk(name_, true), kAll);
  Result r = 0;
  // The forward walk has left the order past its last entry. A further step returns 0 and
  // ErrEndOfTable again and does not wrap round or move.
  EXPECT_EQ(Next(name_, &r), 0u);
  EXPECT_EQ(r, ErrEndOfTable);
  // Past the end is a position of its own, so one step back lands on the last record, 14, and not
  // on the one before it.
  EXPECT_EQ(name_->ops->GetPriorRecord(name_, 0, nullptr, nullptr), 0);
  EXPECT_EQ(PositionRecord(name_), 14u);
}

// The filter is added to and activated on the table cursor c_, yet the order obeys it. It works
// beside the deleted check: 7, 3 and 13 pass the filter but appear only once deleted records are
// shown.
TEST_F(OrderWalkTest, AClientFilterLeavesItsRecordsOut) {
  void* filter = nullptr;
  ASSERT_EQ(c_->ops->AddFilter(c_, 0, 1, 0, nullptr, reinterpret_cast<void*>(OddRecords), &filter), 0);
  ASSERT_EQ(c_->ops->ActivateFilter(c_, filter), 0);
  EXPECT_EQ(Walk(name_, true), (std::vector<uint32_t>{5, 9, 1, 11}));
  EXPECT_EQ(Walk(name_, false), (std::vector<uint32_t>{11, 1, 9, 5}));
  ShowDeleted(true);
  EXPECT_EQ(Walk(name_, true), (std::vector<uint32_t>{5, 7, 3, 9, 1, 11, 13}));
}

// A bound shorter than the key acts as a prefix. With B to D inclusive, every BRAVO, CHARLIE and
// DELTA is inside; with both ends exclusive the whole of B and D falls out and only CHARLIE's 9 is
// left. A null bound leaves that side open.
TEST_F(OrderWalkTest, RangesBoundTheWalkAtBothEnds) {
  struct Case {
    const char* low;
    uint16_t lowInclusive;
    const char* high;
    uint16_t highInclusive;
    std::vector<uint32_t> records;
  } cases[] = {
      {"B", 1, "D", 1, {4, 9, 1}},                                 // prefixes, both ends inside
      {"B", 0, "D", 0, {9}},                                       // both ends outside
      {"ALPHA     ", 0, nullptr, 0, {4, 9, 1, 6, 12, 8, 11, 14}},  // past the first key
      {nullptr, 0, "BRAVO", 1, {2, 5, 4}},                         // open below
      {"G", 1, nullptr, 0, {11, 14}},                              // open above
      {"HOTEL", 1, "HOTEL", 1, {}},                                // only a hidden record inside
      {"J", 1, "Z", 1, {}},                                        // no key inside
      {"C", 1, "B", 1, {}},                                        // bounds crossed
  };
  // Each case replaces the range of the one before. An empty range must still report the proper
  // end in either direction, just as a range with records does.
  for (const Case& k : cases) {
    Range(k.low, k.lowInclusive, k.high, k.highInclusive);
    Result end = 0;
    EXPECT_EQ(Walk(name_, true, &end), k.records) << (k.low ? k.low : "-") << ".." << (k.high ? k.high : "-");
    EXPECT_EQ(end, ErrEndOfTable);
    EXPECT_EQ(Walk(name_, false, &end), Reversed(k.records))
        << (k.low ? k.low : "-") << ".." << (k.high ? k.high : "-");
    EXPECT_EQ(end, ErrBeginOfTable);
  }
  ShowDeleted(true);
  Range("B", 1, "C", 1);
  EXPECT_EQ(Walk(name_, true), (std::vector<uint32_t>{4, 7, 3, 9}));
  uint32_t count = 0;
  // The count keeps to the range as the walk does: 4, 7, 3 and 9, with the two deleted ones
  // included because they are shown now.
  ASSERT_EQ(name_->ops->CountRecords(name_, &count), 0);
  EXPECT_EQ(count, 4u);
  // Null for both bounds takes the range away, so the walk covers the whole tag again.
  ASSERT_EQ(name_->ops->SetRange(name_, 1, 0, 0, nullptr, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(Walk(name_, true), kAll) << "cleared";
}

TEST_F(OrderWalkTest, APartialBoundIsRefusedForNumbersAndBeyondTheKey) {
  IndexOrder* amount = OrderOf(c_, "AMOUNT");
  uint8_t key[12] = {};
  // Four bytes of a numeric key are no usable prefix, so the length alone gets the bound refused.
  EXPECT_EQ(amount->ops->SetRange(amount, 1, 0, 4, key, 1, 0, 0, nullptr, 0), ErrPartialKey);
  // The NAME key is 10 bytes long, so a partial length of 11 reaches past it.
  EXPECT_EQ(name_->ops->SetRange(name_, 1, 0, 11, "ABCDEFGHIJK", 1, 0, 0, nullptr, 0), ErrPartialKey);
  // A bound made from a record: the record's key.
  const std::string bravo = Image({"BRAVO", "0"});
  // The 0 after the order says that the bounds are record images and not keys. Both give the key
  // BRAVO, so the range holds that one key; its deleted record 7 stays hidden and 4 remains.
  ASSERT_EQ(name_->ops->SetRange(name_, 0, 0, 0, bravo.data(), 1, 0, 0, bravo.data(), 1), 0);
  EXPECT_EQ(Walk(name_, true), (std::vector<uint32_t>{4}));
}

TEST_F(OrderWalkTest, RelativeMovesCountVisibleRecords) {
  name_->ops->SetToBegin(name_);
  int32_t moved = 0;
  RecordProps props{};
  // From before the first entry the move passes 2, 5, 4 and 9. Deleted record 10, between 5 and 4,
  // costs no step.
  ASSERT_EQ(name_->ops->GetRelativeRecord(name_, 4, 0, nullptr, &props, &moved), 0);
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(props.recNo, 9u);
  ASSERT_EQ(name_->ops->GetRelativeRecord(name_, -2, 0, nullptr, &props, &moved), 0);
  EXPECT_EQ(moved, -2);
  EXPECT_EQ(props.recNo, 5u);
  // A move that runs out of records still reports how far it came: 4, 9, 1, 6, 12, 8, 11 and 14
  // make eight.
  EXPECT_EQ(name_->ops->GetRelativeRecord(name_, 20, 0, nullptr, &props, &moved), ErrEndOfTable);
  EXPECT_EQ(moved, 8) << "5 to 14 passes eight visible records";
  ShowDeleted(true);
  // The plain walk skips in one move.
  name_->ops->SetToBegin(name_);
  ASSERT_EQ(name_->ops->GetRelativeRecord(name_, 5, 0, nullptr, &props, &moved), 0);
  // Deleted records count as steps now: 2, 5, 10, 4, 7.
  EXPECT_EQ(props.recNo, 7u);
  EXPECT_EQ(moved, 5);
  int16_t passed = 0;
  EXPECT_EQ(name_->ops->MoveRelative(name_, 100, &passed), ErrEndOfTable);
  // From 7 there remain 3, 9, 1, 6, 12, 8, 11, 13 and 14.
  EXPECT_EQ(passed, 9);
  Range("B", 1, "C", 1);
  name_->ops->SetToBegin(name_);
  EXPECT_EQ(name_->ops->GetRelativeRecord(name_, 6, 0, nullptr, &props, &moved), ErrEndOfTable);
  EXPECT_EQ(moved, 4) << "the range ends after CHARLIE";
}

TEST_F(OrderWalkTest, BlockReadsDeliverRecordsInKeyOrder) {
  name_->ops->SetToBegin(name_);
  std::vector<uint8_t> buffer(3 * 28);
  uint32_t count = 3;
  // The count goes in as the number of records wanted and comes out as the number delivered.
  // Records are 28 bytes and lie end to end, with the name at offset 1.
  ASSERT_EQ(name_->ops->ReadRecordBlock(name_, &count, buffer.data(), 0, nullptr), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 1, 10), "ALPHA     ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 28 + 1, 10), "ALPHA     ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + 56 + 1, 10), "BRAVO     ");
  count = 100;
  std::vector<uint8_t> rest(100 * 28);
  // Only seven of the ten visible records are left after the first block. The short read returns
  // ErrEndOfTable, but the records and the count are delivered all the same.
  EXPECT_EQ(name_->ops->ReadRecordBlock(name_, &count, rest.data(), 0, nullptr), ErrEndOfTable);
  EXPECT_EQ(count, 7u);
  const uint32_t list[1] = {1};
  count = 1;
  // A list of record numbers has no place in a read by key order and is refused.
  EXPECT_EQ(name_->ops->ReadRecordBlock(name_, &count, rest.data(), 0, list), ErrNotSupported);
  count = 153391690;  // times 28 bytes wraps to 24 in 32 bits
  // A size worked out in 32 bits would come to 24 and seem to fit any buffer, so the call has to
  // refuse the count before it copies anything.
  EXPECT_EQ(name_->ops->ReadRecordBlock(name_, &count, rest.data(), 0, nullptr), ErrRecordTooLong);
}

TEST_F(OrderWalkTest, CountsFollowTheOrdersKeysAndTheCursorsVisibility) {
  uint32_t count = 0;
  ASSERT_EQ(name_->ops->CountRecords(name_, &count), 0);
  EXPECT_EQ(count, 10u);
  IndexOrder* big = OrderOf(c_, "BIG");
  ASSERT_EQ(big->ops->CountRecords(big, &count), 0);
  EXPECT_EQ(count, 4u) << "9, 11, 12 and 14 have an amount above 8 and are visible";
  // The tag leaves records out by its condition but still sorts by name, which is why 12 (ECHO)
  // comes before 11 (GOLF).
  EXPECT_EQ(Walk(big, true), (std::vector<uint32_t>{9, 12, 11, 14}));
  ShowDeleted(true);
  ASSERT_EQ(big->ops->CountRecords(big, &count), 0);
  EXPECT_EQ(count, 6u);
}

TEST_F(OrderWalkTest, ADescendingTagWalksItsKeysDownwards) {
  IndexOrder* down = OrderOf(c_, "DESCNAME");
  // Only the keys run downwards. Records with equal keys keep their ascending order, as 6 before
  // 12 and 2 before 5 show, so this is not simply the NAME walk reversed.
  EXPECT_EQ(Walk(down, true), (std::vector<uint32_t>{14, 11, 8, 6, 12, 1, 9, 4, 2, 5}));
  // Bounds are given in the direction of the tag: the first is where the walk starts, here E, and
  // the second is where it ends.
  ASSERT_EQ(down->ops->SetRange(down, 1, 0, 1, "E", 1, 0, 1, "C", 1), 0);
  EXPECT_EQ(Walk(down, true), (std::vector<uint32_t>{6, 12, 1, 9})) << "from E down to C";
}

TEST_F(OrderWalkTest, BookmarksComeBackAndCompareInKeyOrder) {
  std::vector<uint8_t> a(kOrderBookmarkSize), b(kOrderBookmarkSize), end(kOrderBookmarkSize);
  StandOn(name_, 6);
  ASSERT_EQ(name_->ops->GetBookmark(name_, a.data()), 0);
  StandOn(name_, 12);
  ASSERT_EQ(name_->ops->GetBookmark(name_, b.data()), 0);
  name_->ops->SetToEnd(name_);
  ASSERT_EQ(name_->ops->GetBookmark(name_, end.data()), 0);
  int16_t sign = 0;
  // Records 6 and 12 both have the key ECHO, so only the record number can set their bookmarks
  // apart.
  ASSERT_EQ(name_->ops->CompareBookmarks(name_, a.data(), b.data(), &sign), 0);
  EXPECT_EQ(sign, -1) << "equal keys by record number";
  ASSERT_EQ(name_->ops->CompareBookmarks(name_, b.data(), a.data(), &sign), 0);
  EXPECT_EQ(sign, 1);
  ASSERT_EQ(name_->ops->CompareBookmarks(name_, end.data(), a.data(), &sign), 0);
  EXPECT_EQ(sign, 1);
  ASSERT_EQ(name_->ops->CompareBookmarks(name_, end.data(), end.data(), &sign), 0);
  EXPECT_EQ(sign, 0);
  // A bookmark's pages are never trusted: damage them, and the key still finds the entry.
  for (size_t i = 110; i < 238; ++i) a[i] = 0xEE;
  ASSERT_EQ(name_->ops->SetToBookmark(name_, a.data()), 0);
  RecordProps props{};
  ASSERT_EQ(name_->ops->GetRecord(name_, 0, nullptr, &props), 0);
  EXPECT_EQ(props.recNo, 6u);
  // The step to 12 shows that the order regained its place among the entries and not merely the
  // record.
  ASSERT_EQ(name_->ops->GetNextRecord(name_, 0, nullptr, &props), 0);
  EXPECT_EQ(props.recNo, 12u);
}

TEST_F(OrderWalkTest, AWalkGoesOnAfterAnotherCursorsChange) {
  TableCursor* other = OpenOk("CUST.DBF");
  ASSERT_NE(other, nullptr);
  Result r = 0;
  name_->ops->SetToBegin(name_);
  EXPECT_EQ(Next(name_, &r), 2u);
  EXPECT_EQ(Next(name_, &r), 5u);
  EXPECT_EQ(Next(name_, &r), 4u);  // BRAVO
  // Record 11 moves from GOLF to BRAVOS, which sorts between BRAVO, where the walk stands, and
  // CHARLIE.
  Change(other, 11, {"BRAVOS", "11"});
  EXPECT_EQ(Next(name_, &r), 11u) << "the key inserted after the current one";
  // This removes the very entry the walk stands on. The next step has to go by where (BRAVOS, 11)
  // would be, which leads to CHARLIE; its record 3 is deleted, so 9 follows.
  Change(other, 11, {"ZULU", "11"});
  EXPECT_EQ(Next(name_, &r), 9u) << "its own entry gone, the walk takes the next";
  // Going back from 9 meets BRAVO's 4 directly, because the entry for 11 is now at ZULU.
  EXPECT_EQ(name_->ops->GetPriorRecord(name_, 0, nullptr, nullptr), 0);
  EXPECT_EQ(PositionRecord(name_), 4u);
  // After the last key, another cursor's new last key is found.
  name_->ops->SetToBegin(name_);
  while (Next(name_, &r)) {
  }
  EXPECT_EQ(r, ErrEndOfTable);
  // ZULU, record 11, is the last key by now and ZZTOP sorts behind it. The walk has already
  // reported the end, so it stays there and returns 0.
  Change(other, 8, {"ZZTOP", "8"});
  EXPECT_EQ(Next(name_, &r), 0u) << "the last key seen is still there: after it stays after the end";
  EXPECT_TRUE(IndexSound(c_, name_));
}

}  // namespace
}  // namespace ordertest
