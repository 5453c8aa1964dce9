// The lock table: holders per client and file, record/guard/mark/write locks, their limits, and
// the byte-range locks they take where other programs look for them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "engine/binding.h"
#include "storage/lock/lock_manager.h"
#include "test_env.h"

namespace {

// True when another process can take the byte at offset of the file (it is not locked).
bool ByteFreeForOtherProcess(const std::string& path, uint32_t offset) {
  // The probe runs in a child with its own open of the file, because the test's own process holds
  // the locks. Exit code 0 means the byte was taken, 1 that it was refused and 2 that the open
  // failed. _exit ends the child without running the test framework's cleanup, and its lock goes
  // with it.
  pid_t pid = fork();
  if (pid == 0) {
    uint16_t h = 0;
    if (EngineFileOpen(path.c_str(), 64, &h, 0) != 0) _exit(2);
    _exit(EngineFileLock(h, offset, 1, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2);
  return WEXITSTATUS(status) == 0;
}

// Gives each test a one-byte file, an engine handle on it and a lock manager with OS locks
// switched on. Tests get their holder through Open and release it themselves.
class LockTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("T.DBF");
    std::ofstream(path_) << "x";
    ASSERT_EQ(EngineFileOpen(path_.c_str(), 64, &handle_, 0), 0);
    ASSERT_EQ(LockManagerCreate(0, 1, 1, &manager_), 0);
  }
  void TearDown() override {
    // The manager goes first, since its holders were opened on handle_ and may still have locks on
    // that file.
    manager_->ops->Destroy(manager_);
    EngineFileClose(handle_);
  }
  TableLock* Open(uint16_t mode = 0) {
    TableLock* h = nullptr;
    EXPECT_EQ(manager_->ops->OpenHolder(manager_, path_.c_str(), handle_, mode, 0, &h), 0);
    return h;
  }
  testenv::TempDir dir_;
  std::string path_;
  uint16_t handle_ = 0;
  LockManager* manager_ = nullptr;
};

// Two opens by the same client give the same pointer with a use count of 2. The file entry
// survives the first release and disappears with the second.
TEST_F(LockTableTest, OneHolderPerClientSharedByItsOpens) {
  TableLock* a = Open();
  TableLock* b = Open();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(manager_->fileCount, 1);
  EXPECT_EQ(a->ops->Release(a), 0);
  EXPECT_EQ(manager_->fileCount, 1);
  EXPECT_EQ(a->ops->Release(a), 0);
  EXPECT_EQ(manager_->fileCount, 0);
}

TEST_F(LockTableTest, ExclusiveOpenConflictsWithASharedHolder) {
  TableLock* shared = Open(0);
  TableLock* h = nullptr;
  // Mode 1 asks for exclusive use, while the holder above was opened shared with mode 0.
  EXPECT_EQ(manager_->ops->OpenHolder(manager_, path_.c_str(), handle_, 1, 0, &h), ErrInUse);
  EXPECT_EQ(h, nullptr);
  shared->ops->Release(shared);
}

// The slot variables start at 99 so that a written 0 is visible. Locking the same record again is
// refused but still reports the slot it already has, and the record count stays at 1.
TEST_F(LockTableTest, RecordLockTakesItsByteAndReleasesTheGuard) {
  TableLock* h = Open();
  uint32_t r = 1;
  uint16_t slot = 99;
  ASSERT_EQ(h->ops->LockRecord(h, &r, 0, &slot), 0);
  EXPECT_EQ(slot, 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(1)));
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  uint16_t again = 99;
  EXPECT_EQ(h->ops->LockRecord(h, &r, 0, &again), ErrAlreadyLocked);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(h->recordCount, 1);
  uint16_t flag = 0;
  EXPECT_EQ(h->ops->IsRecordLocked(h, &r, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(h->ops->UnlockRecord(h, &r), 0);
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(1)));
  EXPECT_EQ(h->ops->UnlockRecord(h, &r), ErrNotLocked);
  h->ops->Release(h);
}

// A write lock takes the guard and mark bytes and gives up the byte of record 7, which the holder
// had locked before. Ending the write lock must take that byte again and free the guard, so the
// record lock outlives it.
TEST_F(LockTableTest, WriteLockFreesOwnRecordBytesUntilItEnds) {
  TableLock* h = Open();
  uint32_t r = 7;
  uint16_t slot = 0;
  ASSERT_EQ(h->ops->LockRecord(h, &r, 0, &slot), 0);
  ASSERT_EQ(h->ops->AcquireWrite(h, 1, 0), 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::kMarkByte));
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(7)));
  uint16_t state = 0;
  EXPECT_EQ(h->ops->GetTableLockState(h, 0, &state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(h->ops->ReleaseWrite(h, 0), 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(7)));
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  // The single level is already gone, so another release has nothing to end.
  EXPECT_EQ(h->ops->ReleaseWrite(h, 0), ErrNotLocked);
  h->ops->Release(h);
}

TEST_F(LockTableTest, NestingAndEntryLimits) {
  TableLock* h = Open();
  for (int i = 0; i < kLockMaxWriteNesting; ++i) ASSERT_EQ(h->ops->AcquireWrite(h, 1, 0), 0);
  EXPECT_EQ(h->ops->AcquireWrite(h, 1, 0), ErrLockNestingFull);
  // DropWrite ends all nested levels in one call, where ReleaseWrite would be needed once per
  // level.
  EXPECT_EQ(h->ops->DropWrite(h), 0);
  EXPECT_EQ(h->writeCount, 0);
  uint16_t slot = 0;
  for (uint32_t r = 1; r <= kLockRecordEntries; ++r) ASSERT_EQ(h->ops->LockRecord(h, &r, 0, &slot), 0) << r;
  uint32_t extra = kLockRecordEntries + 1;
  EXPECT_EQ(h->ops->LockRecord(h, &extra, 0, &slot), ErrRecordLocksFull);
  // Closing the last open releases every lock the holder still had.
  EXPECT_EQ(h->ops->Release(h), 0);
  // Record 50 is among the records locked above as long as kLockRecordEntries is at least 50; with
  // a smaller limit this check would prove nothing.
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(50)));
}

// Guard locks are counted: after two acquires the first release keeps the byte locked, the second
// frees it, and a third reports ErrNotLocked.
TEST_F(LockTableTest, GuardAndMarkLocks) {
  TableLock* h = Open();
  ASSERT_EQ(h->ops->AcquireGuard(h), 0);
  ASSERT_EQ(h->ops->AcquireGuard(h), 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  EXPECT_EQ(h->ops->ReleaseGuard(h), 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  EXPECT_EQ(h->ops->ReleaseGuard(h), 0);
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  EXPECT_EQ(h->ops->ReleaseGuard(h), ErrNotLocked);
  ASSERT_EQ(h->ops->AcquireMark(h), 0);
  EXPECT_FALSE(ByteFreeForOtherProcess(path_, dbf::kMarkByte));
  EXPECT_EQ(h->ops->ReleaseMark(h), 0);
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kMarkByte));
  EXPECT_EQ(h->ops->ReleaseMark(h), ErrNotLocked);
  // A guard still held at the last close goes with it.
  ASSERT_EQ(h->ops->AcquireGuard(h), 0);
  h->ops->Release(h);
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
}

TEST_F(LockTableTest, RecordHeldByAnotherProgramRefusesTheLock) {
  // The pipe orders the two processes: the child writes its byte only after taking the lock, and
  // the read below blocks until then, so LockRecord cannot run too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    uint16_t h = 0;
    EngineFileOpen(path_.c_str(), 64, &h, 0);
    EngineFileLock(h, dbf::RecordLockOffset(3), 1, 0);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    // The lock lasts as long as the child, so it has to stay alive during the check. The time
    // limit also ends it should the test stop before the kill.
    sleep(2);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  TableLock* h = Open();
  uint32_t r = 3;
  uint16_t slot = 0;
  EXPECT_EQ(h->ops->LockRecord(h, &r, 0, &slot), ErrLockedByOther);
  // A refused lock must leave nothing behind: no record entry, and the guard byte free again.
  EXPECT_EQ(h->recordCount, 0);
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::kGuardByte));
  kill(pid, SIGKILL);
  // Waiting after the kill collects the child, so no zombie process remains.
  waitpid(pid, nullptr, 0);
  h->ops->Release(h);
}

TEST_F(LockTableTest, ListLocksReportsTableAndRecordLocks) {
  struct Sink : LockListSink {
    std::vector<std::pair<uint16_t, uint32_t>> seen;
  };
  // The lambda captures nothing, so it converts to the plain function pointer in the table; the
  // sink it works on arrives as the first argument and is cast back to Sink.
  static const LockListSinkOps ops = {
      .Accept = [](LockListSink* s, uint16_t, const uint8_t* bytes, uint16_t, uint16_t, uint16_t) {
        LockListRecord rec;
        std::memcpy(&rec, bytes, sizeof rec);
        const uint16_t kind = rec.kind;  // copies: the record's members are packed
        const uint32_t record = rec.record;
        static_cast<Sink*>(s)->seen.emplace_back(kind, record);
        return Result{0};
      }};
  Sink sink;
  sink.ops = &ops;
  TableLock* h = Open();
  uint32_t r = 42;
  uint16_t slot = 0;
  ASSERT_EQ(h->ops->LockRecord(h, &r, 0, &slot), 0);
  ASSERT_EQ(h->ops->AcquireWrite(h, 1, 0), 0);
  // The refused call must report no entries either, since the size check below counts exactly the
  // two from the next call.
  EXPECT_EQ(h->ops->ListLocks(h, 1, 1, &sink), ErrNotSupported);
  EXPECT_EQ(h->ops->ListLocks(h, 0, 1, &sink), 0);
  ASSERT_EQ(sink.seen.size(), 2u);
  // The write lock is listed before the record lock and carries record number 0, as it covers the
  // whole table.
  EXPECT_EQ(sink.seen[0], (std::pair<uint16_t, uint32_t>{kLockListWrite, 0}));
  EXPECT_EQ(sink.seen[1], (std::pair<uint16_t, uint32_t>{kLockListRecord, 42}));
  h->ops->Release(h);
}

TEST_F(LockTableTest, WithoutOsLocksConflictsStayInMemory) {
  // "LOCAL SHARE" FALSE on a local drive: no byte-range lock is taken.
  LockManager* m = nullptr;
  // The second argument is 0 here and 1 in the fixture; this manager then marks the file
  // noOsLocks.
  ASSERT_EQ(LockManagerCreate(0, 0, 1, &m), 0);
  TableLock* h = nullptr;
  ASSERT_EQ(m->ops->OpenHolder(m, path_.c_str(), handle_, 0, 0, &h), 0);
  EXPECT_EQ(h->file->noOsLocks, 1);
  uint16_t shared = 1;
  EXPECT_EQ(h->ops->IsShared(h, &shared), 0);
  EXPECT_EQ(shared, 0);
  uint32_t r = 5;
  uint16_t slot = 0;
  ASSERT_EQ(h->ops->LockRecord(h, &r, 0, &slot), 0);
  // Record 5 is locked in the table, yet its byte stays free for other processes.
  EXPECT_TRUE(ByteFreeForOtherProcess(path_, dbf::RecordLockOffset(5)));
  // The holder is still open with its record lock when the manager is destroyed; no Release comes
  // before it.
  m->ops->Destroy(m);
}

}  // namespace
