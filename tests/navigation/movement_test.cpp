// Moving record by record: both ends, deleted records with soft delete on and off, single reads
// by number, the record properties and reads with a lock.
#include <cstdlib>
#include <cstring>

#include "cursor/navigation.h"
#include "navigation_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace navtest {
namespace {

using List = std::vector<uint32_t>;

// One table layout and the walk expected from it. Only the forward order is given; the test
// reverses it for the way back.
struct WalkCase {
  const char* name;
  uint32_t records;
  std::set<uint32_t> deleted;
  // Passed on to OpenWith: 1 makes deleted records visible, 0 hides them.
  uint16_t includeDeleted;
  List forward;
};

class DeletedRecordWalk : public NavigationTest, public ::testing::WithParamInterface<WalkCase> {};

// The walk back starts where the walk forward stopped, after the last record, so it also proves
// that the cursor can leave that position again. An empty list must still end with the proper
// result and position at both ends.
TEST_P(DeletedRecordWalk, VisitsTheVisibleRecordsBothWays) {
  const WalkCase& w = GetParam();
  WriteNumbered("T.DBF", w.records, w.deleted);
  TableCursor* c = OpenWith("T.DBF", w.includeDeleted);
  ASSERT_NE(c, nullptr);
  Result end = 0;
  EXPECT_EQ(WalkForward(c, &end), w.forward);
  EXPECT_EQ(end, ErrEndOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
  // Once after the end, next keeps answering the end.
  EXPECT_EQ(c->ops->GetNextRecord(c, 0, nullptr, nullptr), ErrEndOfTable);
  List backward(w.forward.rbegin(), w.forward.rend());
  EXPECT_EQ(WalkBackward(c, &end), backward);
  EXPECT_EQ(end, ErrBeginOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
  EXPECT_EQ(c->ops->GetPriorRecord(c, 0, nullptr, nullptr), ErrBeginOfTable);
}

// Deleting 1, 3, 4 and 6 out of six covers a hidden record at each end and two in a row in the
// middle, which leaves 2 and 5. The same layout with deleted records shown must give all six.
INSTANTIATE_TEST_SUITE_P(Tables, DeletedRecordWalk,
                         ::testing::Values(WalkCase{"Empty", 0, {}, 0, {}},
                                           WalkCase{"EmptyShowingDeleted", 0, {}, 1, {}},
                                           WalkCase{"NoneDeleted", 4, {}, 0, {1, 2, 3, 4}},
                                           WalkCase{"HiddenDeleted", 6, {1, 3, 4, 6}, 0, {2, 5}},
                                           WalkCase{"VisibleDeleted", 6, {1, 3, 4, 6}, 1, {1, 2, 3, 4, 5, 6}},
                                           WalkCase{"AllDeletedHidden", 3, {1, 2, 3}, 0, {}},
                                           WalkCase{"LastDeletedHidden", 3, {3}, 0, {1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

using MovementTest = NavigationTest;

// A table written and partly deleted by an independent xBase tool walks as that tool left it.
TEST_F(MovementTest, WalksAPeerTableWithDeletedRecords) {
  // The Python library counts records from 0, so deleting t[1] and t[4] marks records 2 and 5
  // here.
  std::string script = std::string(ORVAL_PYTHON3) +
                       " -c \"import dbf,sys; t=dbf.Table(sys.argv[1], 'NAME C(10); QTY N(5,0)', dbf_type='db3'); "
                       "t.open(dbf.READ_WRITE); [t.append(('R%d' % i, i)) for i in range(1, 7)]; "
                       "[dbf.delete(t[i]) for i in (1, 4)]; t.close()\" " +
                       Path("PEER.DBF") + " 2>/dev/null";
  // Any failure of the script, including a missing interpreter or module, skips the test instead
  // of failing it.
  if (std::system(script.c_str()) != 0) GTEST_SKIP() << "python3-dbf is not available";
  TableCursor* hidden = OpenWith("PEER.DBF", 0);
  // Both cursors are open on the same file at once, so hiding deleted records has to be a setting
  // of the cursor and not of the file.
  TableCursor* shown = OpenWith("PEER.DBF", 1);
  ASSERT_TRUE(hidden && shown);
  EXPECT_EQ(WalkForward(hidden), (List{1, 3, 4, 6}));
  EXPECT_EQ(WalkForward(shown), (List{1, 2, 3, 4, 5, 6}));
  uint32_t count = 0;
  ASSERT_EQ(hidden->ops->CountVisibleRecords(hidden, &count), 0);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(shown->ops->CountVisibleRecords(shown, &count), 0);
  EXPECT_EQ(count, 6u);
}

// Moving back from the end meets deleted record 5 first. It has to be passed over in the same
// call, which delivers record 4 and leaves the cursor there.
TEST_F(MovementTest, PriorFromTheEndSkipsAHiddenLastRecord) {
  WriteNumbered("T.DBF", 5, {5});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 4u);
  EXPECT_EQ(c->currentRecNo, 4u);
}

TEST_F(MovementTest, GetRecordOfADeletedRecordDependsOnSoftDelete) {
  WriteNumbered("T.DBF", 3, {2});
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 2, nullptr), 0);
  RecordProps props;
  // The filler makes every byte the read leaves alone recognizable, so a zero in a member proves
  // that it was written.
  std::memset(&props, 0x55, sizeof props);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, &props), 0);
  EXPECT_EQ(NumberOf(record), 2u);
  EXPECT_EQ(props.sequence, 0u);
  EXPECT_EQ(props.recNo, 2u);
  EXPECT_EQ(props.status, 0);
  EXPECT_EQ(props.reserved, 0);
  EXPECT_EQ(props.deleted, 1);
  // From here on deleted records are hidden. The change applies to the open cursor at once: the
  // read that just succeeded on record 2 is now refused.
  ASSERT_EQ(c->ops->SetProp(c, kPropSoftDelete, 0, 2), 0);
  std::memset(&props, 0x55, sizeof props);
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, &props), ErrRecordDeleted);
  EXPECT_EQ(props.recNo, 2u);
  EXPECT_EQ(props.deleted, 0x5555) << "the flag is written only for a record that was read";
  EXPECT_EQ(c->currentRecNo, 2u);
  ASSERT_EQ(c->ops->SetToRecNo(c, 3, nullptr), 0);
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, &props), 0);
  EXPECT_EQ(props.deleted, 0);
}

// Failures differ in what they do to the position. A deleted record leaves the cursor on 2, while
// a number out of range moves it to the matching end, after the last record for 5 and before the
// first for 0.
TEST_F(MovementTest, GetRecordAtChecksBoundsAndVisibility) {
  WriteNumbered("T.DBF", 4, {3});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  uint8_t record[28];
  uint32_t n = 2;
  ASSERT_EQ(c->ops->GetRecordAt(c, &n, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 2u);
  EXPECT_EQ(c->currentRecNo, 2u);
  n = 3;
  EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record, nullptr), ErrRecordDeleted);
  EXPECT_EQ(c->currentRecNo, 2u) << "a failed read leaves the position";
  n = 5;
  EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record, nullptr), ErrEndOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
  n = 0xFFFFFFFF;  // compared unsigned: past the end
  EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record, nullptr), ErrEndOfTable);
  n = 0;
  EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record, nullptr), ErrBeginOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
}

// Record 3 is deleted and this cursor hides deleted records, yet positioning on it succeeds. The
// star in the first byte of the image is the deletion mark, so a caller has to look at it itself.
TEST_F(MovementTest, SetToRecNoPositionsWithoutChecksAndHandsOutTheCachedImage) {
  WriteNumbered("T.DBF", 4, {3});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  uint8_t* image = nullptr;
  ASSERT_EQ(c->ops->SetToRecNo(c, 3, &image), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image[0], '*');
  EXPECT_EQ(NumberOf(image), 3u);
  EXPECT_EQ(c->currentRecNo, 3u);
  // A failed call still moves the cursor: past the last record it comes to rest after the end.
  EXPECT_EQ(c->ops->SetToRecNo(c, 5, nullptr), ErrEndOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
  // Compared signed: a number with the top bit set lies before the start.
  EXPECT_EQ(c->ops->SetToRecNo(c, 0x80000001u, nullptr), ErrBeginOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
}

// Next and prior work from the current record however it was reached, by number, by an earlier
// step or from either end. Prior after SetToEnd delivers the last record, 5, rather than skipping
// it.
TEST_F(MovementTest, NextFromAnyPositionReachesTheFollowingRecord) {
  WriteNumbered("T.DBF", 5);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 3, nullptr), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 4u);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 3u);
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 5u);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 1u);
}

TEST_F(MovementTest, ReadWithLockHoldsTheRecordAndStampsTheLockField) {
  auto fields = cursortest::KnownFields();
  // The extra field lengthens every record by 16 bytes, which is why this test reads into a larger
  // buffer than the others.
  fields.push_back({"_VELLOLOCK", PhysCharacter, 16, 0, 0});
  WriteNumbered("T.DBF", 3, {}, fields);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->file->hasLockField);
  ASSERT_EQ(c->ops->SetToRecNo(c, 1, nullptr), 0);
  uint8_t record[64];
  // The cursor stands on record 1, so this reads record 2 and keeps it locked after the call
  // returns.
  ASSERT_EQ(c->ops->GetNextRecord(c, 1, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 2u);
  uint16_t locked = 0;
  uint32_t two = 2;
  ASSERT_EQ(c->tableLock->ops->IsRecordLocked(c->tableLock, &two, &locked), 0);
  EXPECT_EQ(locked, 1);
  // Field numbers count from 1 and the descriptor array from 0.
  const FieldDesc& lockField = c->file->nativeDescs[c->file->lockFieldNo - 1];
  // The record went to the caller before it was stamped; the stamp went to the file. The
  // uncounted stamp turned the blank count into zero and wrote a date.
  uint8_t* image = nullptr;
  ASSERT_EQ(c->file->ops->ReadRecord(c->file, 2, &image), 0);
  EXPECT_EQ(std::memcmp(image, record, lockField.offset), 0);
  EXPECT_EQ(record[lockField.offset], ' ');
  EXPECT_EQ(image[lockField.offset], 0);
  EXPECT_EQ(image[lockField.offset + 1], 0);
  // The seventh and eighth bytes of the stamp hold the month and the day. They are checked as
  // ranges because the value depends on the day the test runs.
  EXPECT_GE(image[lockField.offset + 6], 1);
  EXPECT_LE(image[lockField.offset + 6], 12);
  EXPECT_GE(image[lockField.offset + 7], 1);
  EXPECT_LE(image[lockField.offset + 7], 31);
  // An unlocked read changes nothing.
  ASSERT_EQ(c->ops->SetToRecNo(c, 1, nullptr), 0);
  // This reads record 1, which was never locked, so its lock field must still be blank.
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(record[lockField.offset], ' ');
  ASSERT_EQ(c->ops->SetToRecNo(c, 2, nullptr), 0);
  // A second locked read of the record this cursor holds reports the lock it already has.
  EXPECT_EQ(c->ops->GetRecord(c, 1, record, nullptr), ErrAlreadyLocked);
  // A locked read that fails gives its lock back at once.
  PatchDeleteFlag("T.DBF", 3, '*');
  // The flag was patched in the file behind the cursor's back, so the table is reread to make the
  // cursor see record 3 as deleted.
  ASSERT_EQ(c->ops->RereadTable(c), 0);
  uint32_t three = 3;
  // The lock is requested together with the read, and the read then fails on the deleted record.
  // The check below makes sure that no lock on record 3 is left behind.
  EXPECT_EQ(c->ops->GetRecordAt(c, &three, 1, record, nullptr), ErrRecordDeleted);
  ASSERT_EQ(c->tableLock->ops->IsRecordLocked(c->tableLock, &three, &locked), 0);
  EXPECT_EQ(locked, 0);
}

// The locked step from record 1 has to pass the deleted records 2 and 3 to reach 4. Locks left on
// the skipped records would block other users from records the caller never received.
TEST_F(MovementTest, LockedWalkSkipsRecordsThatFailWithoutKeepingTheirLocks) {
  WriteNumbered("T.DBF", 4, {2, 3});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 1, nullptr), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 1, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 4u);
  for (uint32_t n : {2u, 3u, 4u}) {
    // Starts at a value that is neither 0 nor 1, so a call that left it unwritten would fail the
    // check.
    uint16_t locked = 9;
    ASSERT_EQ(c->tableLock->ops->IsRecordLocked(c->tableLock, &n, &locked), 0);
    EXPECT_EQ(locked, n == 4 ? 1 : 0) << n;
  }
}

}  // namespace
}  // namespace navtest
