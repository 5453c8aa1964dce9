// The cursor's lock slots: record and table locks between two clients of the driver, the table
// lock's stamp of record 1, the releases and the lock queries.
#include <cstring>

#include "abi/byte_order.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "sessions.h"
#include "settings.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace cursortest {
namespace {

std::vector<dbf::NewField> FieldsWithLockField(uint8_t width = 16) {
  auto fields = KnownFields();
  fields.push_back({"_VELLOLOCK", PhysCharacter, width, 0, 0});
  return fields;
}

class CursorLocksTest : public CursorTest {
 protected:
  Result LockAt(TableCursor* c, uint32_t n) {
    uint8_t record[128];
    return c->ops->GetRecordAt(c, &n, 1, record, nullptr);
  }
  // The table lock's nesting count of the cursor's holder.
  uint16_t Level(TableCursor* c) {
    uint16_t level = 0xFFFF;
    EXPECT_EQ(c->ops->GetTableLockState(c, 0, &level), 0);
    return level;
  }
  // The lock field of record n as the file holds it.
  Bytes LockFieldOf(const std::string& name, TableCursor* c, uint32_t n) {
    const FieldDesc& d = c->file->nativeDescs[c->file->lockFieldNo - 1];
    Bytes b = ReadFile(name);
    const size_t at = LoadLe16(b.data() + dbf::kHeaderLength) + size_t{c->file->recordLength} * (n - 1) + d.offset;
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + d.length));
  }
};

TEST_F(CursorLocksTest, TwoClientsConflictOverRecordsAndTheTable) {
  WriteTable("T.DBF", KnownFields(), 3);
  TableCursor* mine = OpenOk("T.DBF");
  ASSERT_NE(mine, nullptr);
  OtherClient other;
  TableCursor* theirs = OpenOk("T.DBF");
  ASSERT_NE(theirs, nullptr);
  ASSERT_NE(mine->tableLock, theirs->tableLock);

  ASSERT_EQ(LockAt(theirs, 2), 0);
  EXPECT_EQ(LockAt(mine, 2), ErrLockedByOther);
  EXPECT_EQ(LockAt(mine, 3), 0);
  // Either client's table lock is refused while the other holds a record.
  EXPECT_EQ(mine->ops->AcquireTableLock(mine, 1), ErrLockedByOther);
  EXPECT_EQ(theirs->ops->AcquireTableLock(theirs, 1), ErrLockedByOther);
  ASSERT_EQ(mine->ops->ReleaseRecordLock(mine, 1), 0);
  // With its own records locked a client takes the table lock, which then refuses the other's
  // records.
  ASSERT_EQ(theirs->ops->AcquireTableLock(theirs, 1), 0);
  EXPECT_EQ(LockAt(mine, 1), ErrTableWriteLocked);
  EXPECT_EQ(mine->ops->AcquireTableLock(mine, 1), ErrTableWriteLocked);
  EXPECT_EQ(Level(theirs), 1);
  ASSERT_EQ(theirs->ops->ReleaseTableLock(theirs, 0, 1), 0);
  EXPECT_EQ(theirs->ops->ReleaseTableLock(theirs, 0, 1), ErrNotLocked);
  EXPECT_EQ(LockAt(mine, 1), 0);
  // Closing the other client's cursor gives its record back.
  ASSERT_EQ(Close(theirs), 0);
  EXPECT_EQ(LockAt(mine, 2), 0);
}

TEST_F(CursorLocksTest, CursorsOfOneClientShareTheirLocks) {
  WriteTable("T.DBF", KnownFields(), 2);
  TableCursor* a = OpenOk("T.DBF");
  TableCursor* b = OpenOk("T.DBF");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(LockAt(a, 1), 0);
  EXPECT_EQ(LockAt(b, 1), ErrAlreadyLocked);
  uint16_t flag = 0;
  ASSERT_EQ(b->ops->IsRecordNumberLocked(b, 1, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(b->ops->IsRecordLocked(b, &flag), 0);
  EXPECT_EQ(flag, 0);  // b stands before the first record
  ASSERT_EQ(b->ops->SetToRecNo(b, 1, nullptr), 0);
  ASSERT_EQ(b->ops->IsRecordLocked(b, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(b->ops->IsRecordNumberLocked(b, 2, &flag), 0);
  EXPECT_EQ(flag, 0);
  // The current record of a: released once, then not held.
  ASSERT_EQ(a->ops->ReleaseRecordLock(a, 0), 0);
  EXPECT_EQ(a->ops->ReleaseRecordLock(a, 0), ErrNotLocked);
  ASSERT_EQ(b->ops->IsRecordNumberLocked(b, 1, &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST_F(CursorLocksTest, TheTableLockNestsAndReleasesAllAtOnce) {
  WriteTable("T.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("T.DBF");
  ASSERT_NE(c, nullptr);
  // Type 0 takes nothing.
  ASSERT_EQ(c->ops->AcquireTableLock(c, 0), 0);
  EXPECT_EQ(Level(c), 0);
  EXPECT_EQ(c->ops->ReleaseTableLock(c, 0, 0), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(c->ops->AcquireTableLock(c, 2), 0);
  EXPECT_EQ(Level(c), 3);
  uint16_t exclusive = 9;
  ASSERT_EQ(c->ops->GetTableLockState(c, 1, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ASSERT_EQ(c->ops->ReleaseTableLock(c, 0, 2), 0);
  ASSERT_EQ(c->ops->ReleaseTableLock(c, 1, 0), 0);
  EXPECT_EQ(Level(c), 0);
  EXPECT_EQ(c->ops->ReleaseTableLock(c, 1, 0), ErrNotLocked);
}

TEST_F(CursorLocksTest, TheTableLockStampsRecordOneWithoutCounting) {
  WriteTable("T.DBF", FieldsWithLockField(), 2);
  host::SetUserName("MARGARETHE-ANNELIESE");
  TableCursor* c = OpenOk("T.DBF");
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->file->hasLockField);
  // Type 0: a stamp and no lock.
  ASSERT_EQ(c->ops->AcquireTableLock(c, 0), 0);
  Bytes field = LockFieldOf("T.DBF", c, 1);
  ASSERT_EQ(field.size(), 16u);
  EXPECT_EQ(field[0], 0);  // the blank count became 0, not counted up
  EXPECT_EQ(field[1], 0);
  EXPECT_GE(field[6], 1);
  EXPECT_LE(field[6], 12);
  // Width 16: the first 8 characters of the name.
  EXPECT_EQ(std::string(field.begin() + 8, field.end()), "MARGARET");
  Bytes second = LockFieldOf("T.DBF", c, 2);
  EXPECT_EQ(second, Bytes(16, ' '));
  EXPECT_EQ(Level(c), 0);
  ASSERT_EQ(c->ops->AcquireTableLock(c, 1), 0);
  EXPECT_EQ(LockFieldOf("T.DBF", c, 1)[0], 0);
  ASSERT_EQ(c->ops->ReleaseTableLock(c, 1, 0), 0);
}

TEST_F(CursorLocksTest, AReadOnlyCursorStampsNothing) {
  WriteTable("T.DBF", FieldsWithLockField(8), 1);
  TableCursor* c = OpenOk("T.DBF", kOpenReadOnly);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->AcquireTableLock(c, 1), 0);
  EXPECT_EQ(LockFieldOf("T.DBF", c, 1), Bytes(8, ' '));
  ASSERT_EQ(c->ops->ReleaseTableLock(c, 0, 1), 0);
}

TEST_F(CursorLocksTest, AnEmptyTableIsLockedWithoutAStamp) {
  WriteTable("T.DBF", FieldsWithLockField(), 0);
  TableCursor* c = OpenOk("T.DBF");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->AcquireTableLock(c, 1), 0);
  EXPECT_EQ(Level(c), 1);
  ASSERT_EQ(c->ops->ReleaseTableLock(c, 0, 1), 0);
}

TEST_F(CursorLocksTest, SharingFollowsTheOpenAndTheLocalShareSetting) {
  WriteTable("T.DBF", KnownFields(), 1);
  WriteTable("X.DBF", KnownFields(), 1);
  TableCursor* shared = OpenOk("T.DBF");
  TableCursor* exclusive = OpenOk("X.DBF", 0, kShareExclusive);
  ASSERT_TRUE(shared && exclusive);
  uint16_t flag = 9;
  ASSERT_EQ(shared->ops->IsTableShared(shared, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(exclusive->ops->IsTableShared(exclusive, &flag), 0);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(exclusive->ops->GetTableLockState(exclusive, 1, &flag), 0);
  EXPECT_EQ(flag, 1);
  // An exclusive cursor's locks are its own business: nothing reaches the lock table's file.
  ASSERT_EQ(exclusive->ops->AcquireTableLock(exclusive, 1), 0);
  EXPECT_EQ(exclusive->tableLock->file->writeOwner, nullptr);
  ASSERT_EQ(exclusive->ops->ReleaseTableLock(exclusive, 1, 0), 0);

  // "LOCAL SHARE" FALSE on a local drive: no system locks for a file opened afresh.
  ASSERT_EQ(Close(shared), 0);
  EngineCacheReleaseClass(kCacheClassDbf);
  g_driver.lockManager->localShare = 0;
  host::SetSharedDriveAnswer(0);
  shared = OpenOk("T.DBF");
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->ops->IsTableShared(shared, &flag), 0);
  EXPECT_EQ(flag, 0);
}

struct ListedLock {
  uint16_t kind;
  std::string user;
  uint16_t client;
  uint32_t record;
  bool operator==(const ListedLock&) const = default;
};

struct CollectingSink : LockListSink {
  std::vector<ListedLock> seen;
  int stopAfter = -1;
};

Result Collect(LockListSink* s, uint16_t, const uint8_t* rec, uint16_t, uint16_t, uint16_t) {
  auto* sink = static_cast<CollectingSink*>(s);
  sink->seen.push_back(
      {LoadLe16(rec), std::string(reinterpret_cast<const char*>(rec + 2)), LoadLe16(rec + 19), LoadLe32(rec + 21)});
  return static_cast<int>(sink->seen.size()) == sink->stopAfter ? Result{1} : Result{0};
}
const LockListSinkOps kCollectOps = {Collect};

TEST_F(CursorLocksTest, TheLockListNamesTheHolderAndItsLocks) {
  WriteTable("T.DBF", KnownFields(), 5);
  host::SetUserName("A-VERY-LONG-USER-NAME");
  TableCursor* c = OpenOk("T.DBF");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(LockAt(c, 4), 0);
  ASSERT_EQ(LockAt(c, 2), 0);
  ASSERT_EQ(c->ops->AcquireTableLock(c, 1), 0);
  const uint16_t client = static_cast<uint16_t>(host::CurrentSession());
  CollectingSink sink;
  sink.ops = &kCollectOps;
  ASSERT_EQ(c->ops->ListLocks(c, 0, 1, &sink), 0);
  const std::string user = "A-VERY-LONG-US";  // 14 characters and the NUL
  EXPECT_EQ(sink.seen, (std::vector<ListedLock>{{6, user, client, 0}, {0, user, client, 4}, {0, user, client, 2}}));
  sink.seen.clear();
  ASSERT_EQ(c->ops->ListLocks(c, 0, 0, &sink), 0);
  EXPECT_EQ(sink.seen.size(), 2u);
  sink.seen.clear();
  sink.stopAfter = 1;
  ASSERT_EQ(c->ops->ListLocks(c, 0, 1, &sink), 0);
  EXPECT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(c->ops->ListLocks(c, 1, 1, &sink), ErrNotSupported);
}

}  // namespace
}  // namespace cursortest
