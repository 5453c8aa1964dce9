// Tables shared between processes and clients: record and table locks that another process
// holds through the public API, or takes with plain fcntl as another program would, refuse
// ours (at once, or after the wait asked for); locks of a process that dies go with it; two
// clients of one process exclude each other; the lock lists and `orval locks` report exactly
// what is held.
#include <chrono>
#include <thread>

#include "api_fixture.h"
#include "child_program.h"
#include "dbf_writer.h"
#include "run_orval.h"

namespace sharing_test {
namespace {

using orval::Code;
using orval::LockInfo;
using orval::LockOptions;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kGuard = 0xEFFFFFFE;

LockOptions Wait(uint32_t ms) {
  LockOptions o;
  o.waitMs = ms;
  return o;
}

// The holder process: the public API in a program of its own.
class Holder : public testenv::ChildProgram {
 public:
  Holder(const std::string& dir, const std::string& table)
      : ChildProgram({testenv::BuildDir() + "/bin/lock_holder", dir, table}) {
    EXPECT_EQ(ReadLine(), "ready");
  }
};

// A program that uses nothing of ours: ranges as "OFFSET:LENGTH".
class PlainLocker : public testenv::ChildProgram {
 public:
  PlainLocker(const std::string& file, const std::vector<std::string>& ranges) : ChildProgram(Args(file, ranges)) {
    EXPECT_EQ(ReadLine(), "ready");
  }

 private:
  static std::vector<std::string> Args(const std::string& file, const std::vector<std::string>& ranges) {
    std::vector<std::string> a{testenv::BuildDir() + "/bin/plain_locker", file};
    a.insert(a.end(), ranges.begin(), ranges.end());
    return a;
  }
};

std::string RecordByte(uint32_t record) { return std::to_string(kGuard - record) + ":1"; }

class SharingTest : public ApiFixture<::testing::Test> {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 10}, {"_VELLOLOCK", 'C', 24}};
    for (int i = 1; i <= 10; ++i) spec.records.push_back(" ROW" + std::to_string(i));
    WriteDbf(dir_.File("T.DBF"), spec);
  }
  orval::Cursor* Open() {
    EXPECT_TRUE(db_->OpenTable("T.DBF", {}, &cursor_).ok());
    return cursor_.get();
  }
  Code LockRecordCode(orval::Cursor* c, uint32_t record, uint32_t waitMs) {
    if (orval::Status s = c->GoTo(record); !s.ok()) return s.code();
    return c->LockRecord(Wait(waitMs)).code();
  }
  std::string Path() const { return dir_.File("T.DBF"); }
};

TEST_F(SharingTest, ARecordLockedElsewhereIsRefusedAtOnceAndAfterTheWait) {
  Holder holder(dir_.path(), "T.DBF");
  ASSERT_EQ(holder.Ask("lock 3"), "ok");
  orval::Cursor* c = Open();
  ASSERT_TRUE(c->GoTo(3).ok());
  EXPECT_EQ(c->LockRecord(Wait(0)).code(), Code::LockedByOther);
  Clock::time_point begun = Clock::now();
  EXPECT_EQ(c->LockRecord(Wait(60)).code(), Code::LockedByOther);
  EXPECT_GE(Clock::now() - begun, std::chrono::milliseconds(60));
  // A refused lock leaves the cursor on its record.
  EXPECT_TRUE(c->onRecord());
  EXPECT_EQ(c->recordNumber(), 3u);
  EXPECT_EQ(LockRecordCode(c, 4, 0), Code::Ok);
  ASSERT_EQ(holder.Ask("lock 4"), "err 0x2801");

  // A wait ends with the lock once the other process lets it go.
  ASSERT_TRUE(c->GoTo(3).ok());
  orval::Status waited;
  std::thread waiter([&] { waited = c->LockRecord(Wait(20000)); });
  EXPECT_EQ(holder.Ask("unlock 3"), "ok");
  waiter.join();
  EXPECT_TRUE(waited.ok()) << waited.ToString();
  bool locked = false;
  ASSERT_TRUE(c->IsRecordLocked(&locked).ok());
  EXPECT_TRUE(locked);
  EXPECT_EQ(holder.Ask("lock 3"), "err 0x2801");
  ASSERT_TRUE(c->UnlockRecord().ok());
  ASSERT_TRUE(c->IsRecordLocked(&locked).ok());
  EXPECT_FALSE(locked);
  EXPECT_EQ(c->UnlockRecord().code(), Code::NotLocked);
  EXPECT_EQ(holder.Ask("lock 3"), "ok");
}

TEST_F(SharingTest, TheTableLockAndRecordLocksOfTwoProcessesExcludeEachOther) {
  Holder holder(dir_.path(), "T.DBF");
  orval::Cursor* c = Open();
  ASSERT_EQ(holder.Ask("lock 5"), "ok");
  EXPECT_EQ(c->LockTable(Wait(0)).code(), Code::LockedByOther);
  EXPECT_EQ(c->LockTable(Wait(30)).code(), Code::LockedByOther);
  uint16_t levels = 9;
  ASSERT_TRUE(c->TableLockLevel(&levels).ok());
  EXPECT_EQ(levels, 0);
  // The refused table lock left nothing behind: the holder still locks records.
  EXPECT_EQ(holder.Ask("lock 6"), "ok");
  ASSERT_EQ(holder.Ask("unlock 5"), "ok");
  ASSERT_EQ(holder.Ask("unlock 6"), "ok");

  ASSERT_EQ(holder.Ask("table"), "ok");
  EXPECT_EQ(LockRecordCode(c, 1, 0), Code::TableWriteLocked);
  EXPECT_EQ(c->LockTable(Wait(0)).code(), Code::TableWriteLocked);
  ASSERT_EQ(holder.Ask("untable"), "ok");

  ASSERT_TRUE(c->LockTable(Wait(0)).ok());
  EXPECT_EQ(holder.Ask("lock 2"), "err 0x2805");
  EXPECT_EQ(holder.Ask("table"), "err 0x2805");
  ASSERT_TRUE(c->UnlockTable().ok());
  EXPECT_EQ(holder.Ask("lock 2"), "ok");
}

TEST_F(SharingTest, LocksOfAProcessThatDiesOrClosesAreGrantedAgain) {
  orval::Cursor* c = Open();
  {
    Holder holder(dir_.path(), "T.DBF");
    ASSERT_EQ(holder.Ask("lock 2"), "ok");
    ASSERT_EQ(holder.Ask("lock 8"), "ok");
    EXPECT_EQ(LockRecordCode(c, 2, 0), Code::LockedByOther);
    holder.Kill();
  }
  EXPECT_EQ(LockRecordCode(c, 2, 0), Code::Ok);
  EXPECT_EQ(LockRecordCode(c, 8, 0), Code::Ok);
  ASSERT_TRUE(c->UnlockAllRecords().ok());
  {
    Holder holder(dir_.path(), "T.DBF");
    ASSERT_EQ(holder.Ask("table"), "ok");
    holder.Kill();
  }
  ASSERT_TRUE(c->LockTable(Wait(0)).ok());
  ASSERT_TRUE(c->UnlockTable().ok());
  Holder holder(dir_.path(), "T.DBF");
  ASSERT_EQ(holder.Ask("lock 4"), "ok");
  ASSERT_EQ(holder.Ask("table"), "ok");
  ASSERT_EQ(holder.Ask("close"), "ok");
  EXPECT_EQ(LockRecordCode(c, 4, 0), Code::Ok);
  ASSERT_TRUE(c->UnlockRecord().ok());
  EXPECT_TRUE(c->LockTable(Wait(0)).ok());
}

TEST_F(SharingTest, APlainFcntlLockOfAnotherProgramRefusesOurs) {
  orval::Cursor* c = Open();
  {
    PlainLocker other(Path(), {RecordByte(4)});
    EXPECT_EQ(LockRecordCode(c, 4, 0), Code::LockedByOther);
    EXPECT_EQ(c->LockTable(Wait(0)).code(), Code::LockedByOther);
    // Refused, our locks went back at once: another program still takes the guard byte.
    PlainLocker guard(Path(), {std::to_string(kGuard) + ":1"});
    EXPECT_EQ(LockRecordCode(c, 5, 0), Code::TableWriteLocked);
  }
  {
    // Guard and mark byte under one lock: another program's table write lock.
    PlainLocker other(Path(), {std::to_string(kGuard) + ":2"});
    EXPECT_EQ(LockRecordCode(c, 1, 0), Code::TableWriteLocked);
    EXPECT_EQ(c->LockTable(Wait(0)).code(), Code::TableWriteLocked);
  }
  EXPECT_EQ(LockRecordCode(c, 4, 0), Code::Ok);
  EXPECT_TRUE(c->LockTable(Wait(0)).ok());
}

TEST_F(SharingTest, ALockedReadStampsTheLockFieldForOtherPrograms) {
  Holder holder(dir_.path(), "T.DBF");
  ASSERT_EQ(holder.Ask("lock 2"), "ok");
  orval::Cursor* c = Open();
  ASSERT_TRUE(c->GoTo(2).ok());
  const orval::Field* f = c->FindField("_VELLOLOCK");
  ASSERT_NE(f, nullptr);
  std::string_view bytes = c->FieldBytes(f->number);
  ASSERT_EQ(bytes.size(), 24u);
  // Not counted: the blank count became 0; then the time, the date and the user's name.
  EXPECT_EQ(bytes.substr(0, 2), std::string_view("\0\0", 2));
  EXPECT_GE(static_cast<uint8_t>(bytes[6]), 1);
  EXPECT_LE(static_cast<uint8_t>(bytes[6]), 12);
  EXPECT_NE(bytes[8], ' ');
  orval::Value v;
  ASSERT_TRUE(c->GetValue(f->number, &v).ok());
  EXPECT_EQ(v.type, orval::Value::Type::LockInfo);
  EXPECT_EQ(v.integer, 0);
}

TEST_F(SharingTest, StampedRecordsReadBackWithThePeers) {
  orval::Cursor* c = Open();
  ASSERT_EQ(LockRecordCode(c, 2, 0), Code::Ok);
  ASSERT_TRUE(c->LockTable().ok());
  ASSERT_TRUE(c->Close().ok());
  // Both peers read every record as it was; records 1 (the table lock's) and 2 carry a stamp
  // of the day and the user, the others are untouched.
  const std::string script = R"(
import datetime, sys, dbf, dbfread
path = sys.argv[1]
rows = list(dbfread.DBF(path, raw=True))
assert [r['NAME'].rstrip() for r in rows] == [b'ROW%d' % i for i in range(1, 11)], rows
today = datetime.date.today()
for i, r in enumerate(rows):
    lock = r['_VELLOLOCK']
    if i < 2:
        assert lock[0:2] == b'\0\0', lock
        assert (lock[5] + 1900, lock[6], lock[7]) == (today.year, today.month, today.day), lock
        assert lock[8:].strip(), lock
    else:
        assert lock.strip() == b'', lock
t = dbf.Table(path)
t.open()
assert len(t) == 10 and t[9].name.strip() == 'ROW10'
t.close()
)";
  std::string err;
  int status = RunPython(script, Path(), dir_, &err);
  if (status == -1) GTEST_SKIP() << "no /usr/bin/python3";
  EXPECT_EQ(status, 0) << err;
}

TEST_F(SharingTest, TwoClientsOfOneProcessExcludeEachOther) {
  std::unique_ptr<orval::Database> one, two;
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &one, {true}).ok());
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &two, {true}).ok());
  std::unique_ptr<orval::Cursor> a, b, a2;
  ASSERT_TRUE(one->OpenTable("T.DBF", {}, &a).ok());
  ASSERT_TRUE(one->OpenTable("T.DBF", {}, &a2).ok());
  ASSERT_TRUE(two->OpenTable("T.DBF", {}, &b).ok());
  ASSERT_EQ(LockRecordCode(a.get(), 1, 0), Code::Ok);
  // Another client is refused at once, even when it would wait without limit.
  EXPECT_EQ(LockRecordCode(b.get(), 1, LockOptions::kWaitForever), Code::LockedByOther);
  EXPECT_EQ(b->LockTable().code(), Code::LockedByOther);
  // A cursor of the same client shares the lock.
  EXPECT_EQ(LockRecordCode(a2.get(), 1, 0), Code::Ok);
  ASSERT_TRUE(a->LockTable().ok());
  EXPECT_EQ(LockRecordCode(b.get(), 2, 0), Code::TableWriteLocked);

  std::vector<LockInfo> locks;
  ASSERT_TRUE(b->ListLocks(&locks).ok());
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].kind, LockInfo::Kind::Table);
  EXPECT_EQ(locks[0].holder, LockInfo::Holder::OtherClient);
  EXPECT_EQ(locks[1].kind, LockInfo::Kind::Record);
  EXPECT_EQ(locks[1].holder, LockInfo::Holder::OtherClient);
  EXPECT_EQ(locks[1].firstRecord, 1u);
  EXPECT_NE(locks[0].client, 0);
  ASSERT_TRUE(a->ListLocks(&locks).ok());
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].holder, LockInfo::Holder::ThisClient);

  // The client's last cursor on the table takes its locks with it.
  ASSERT_TRUE(a->Close().ok());
  EXPECT_EQ(LockRecordCode(b.get(), 2, 0), Code::TableWriteLocked);
  ASSERT_TRUE(a2->Close().ok());
  EXPECT_EQ(LockRecordCode(b.get(), 1, 0), Code::Ok);
  ASSERT_TRUE(b->ListLocks(&locks).ok());
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].holder, LockInfo::Holder::ThisClient);
}

TEST_F(SharingTest, TheLockListTellsWhoHoldsWhat) {
  Holder holder(dir_.path(), "T.DBF");
  PlainLocker plain(Path(), {RecordByte(9)});
  ASSERT_EQ(holder.Ask("lock 5"), "ok");
  ASSERT_EQ(holder.Ask("lock 6"), "ok");
  orval::Cursor* c = Open();
  ASSERT_EQ(LockRecordCode(c, 1, 0), Code::Ok);
  std::vector<LockInfo> locks;
  ASSERT_TRUE(c->ListLocks(&locks).ok());
  ASSERT_EQ(locks.size(), 3u);
  EXPECT_EQ(locks[0].holder, LockInfo::Holder::ThisClient);
  EXPECT_EQ(locks[0].firstRecord, 1u);
  EXPECT_FALSE(locks[0].user.empty());
  // The holder's two records lie side by side: the system keeps them as one lock.
  EXPECT_EQ(locks[1].holder, LockInfo::Holder::OtherProgram);
  EXPECT_EQ(locks[1].firstRecord, 5u);
  EXPECT_EQ(locks[1].lastRecord, 6u);
  EXPECT_EQ(locks[1].pid, -1);
  EXPECT_EQ(locks[2].firstRecord, 9u);
  EXPECT_EQ(locks[2].pid, plain.pid());
  // Asked of the system alone, without opening the table: our own lock is not another's.
  ASSERT_TRUE(db_->ProbeLocks("t", &locks).ok());
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].firstRecord, 5u);
  EXPECT_EQ(db_->ProbeLocks("MISSING.DBF", &locks).code(), Code::CannotOpen);
}

TEST_F(SharingTest, OrvalLocksListsExactlyWhatOthersHold) {
  auto json = [&](const std::string& locks) {
    return "{\n  \"path\": \"" + Path() + "\",\n  \"locks\": [" + locks + "]\n}\n";
  };
  auto record = [](uint32_t first, uint32_t last) {
    return "\n    {\n      \"kind\": \"record\",\n      \"first\": " + std::to_string(first) +
           ",\n      \"last\": " + std::to_string(last) + "\n    }";
  };
  OrvalRun r = RunOrval({"locks", Path(), "--json"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, json(""));
  r = RunOrval({"locks", Path()}, dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no other process holds a lock"), std::string::npos) << r.err;

  Holder holder(dir_.path(), "T.DBF");
  for (const char* command : {"lock 2", "lock 3", "lock 7"}) ASSERT_EQ(holder.Ask(command), "ok");
  r = RunOrval({"locks", Path(), "--json"}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, json(record(2, 3) + "," + record(7, 7) + "\n  "));
  // Under the table lock the holder's record bytes are free: only the table lock shows.
  ASSERT_EQ(holder.Ask("table"), "ok");
  r = RunOrval({"locks", dir_.File("t")}, dir_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "lock   records  process\ntable\n");
  ASSERT_EQ(holder.Ask("untable"), "ok");
  ASSERT_EQ(holder.Ask("close"), "ok");
  {
    // Records far beyond the table's end are found with the others, one question per lock.
    PlainLocker plain(Path(), {std::to_string(kGuard + 1) + ":1", RecordByte(42), RecordByte(999999999)});
    r = RunOrval({"locks", Path()}, dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string pid = std::to_string(plain.pid());
    EXPECT_EQ(r.out, "lock    records    process\nmark               " + pid + "\nrecord  42         " + pid +
                         "\nrecord  999999999  " + pid + "\n");
  }
  r = RunOrval({"locks", dir_.File("NONE.DBF")}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ErrCannotOpen"), std::string::npos) << r.err;
}

TEST_F(SharingTest, LocalShareFalseKeepsLocksInTheProcessOnALocalDrive) {
  db_.reset();
  engine_.reset();
  orval::EngineOptions options;
  options.localShare = "FALSE";
  ASSERT_TRUE(orval::Engine::Start(options, &engine_).ok());
  ASSERT_TRUE(orval::Database::Open(engine_.get(), dir_.path(), &db_).ok());
  Holder holder(dir_.path(), "T.DBF");
  ASSERT_EQ(holder.Ask("lock 3"), "ok");
  orval::Cursor* c = Open();
  bool shared = true;
  ASSERT_TRUE(c->IsShared(&shared).ok());
  EXPECT_FALSE(shared);
  // Nothing the other process can see: the two processes no longer exclude each other.
  EXPECT_EQ(LockRecordCode(c, 3, 0), Code::Ok);
  std::vector<LockInfo> locks;
  ASSERT_TRUE(db_->ProbeLocks("T.DBF", &locks).ok());
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].firstRecord, 3u);
}

}  // namespace
}  // namespace sharing_test
