// Record changes through a cursor without index orders: blank records, appends, changes,
// deletion and recall, with their locks, their rights, the lock-field stamp and the flush, as
// the table file holds them afterwards.
#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "cursor_fixture.h"
#include "fields/rights_block.h"
#include "sessions.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace cursortest {
namespace {

// NAME C(10), AMOUNT N(8,2), FLAG L, DAY D: 28 bytes with the delete flag.
constexpr uint16_t kRecordLength = 28;

std::string Row(const std::string& name, const std::string& amount = "", char flag = ' ', const std::string& day = "") {
  auto pad = [](std::string s, size_t n, bool right) {
    if (s.size() < n) s = right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
    return s;
  };
  return " " + pad(name, 10, false) + pad(amount, 8, true) + std::string(1, flag) + pad(day, 8, false);
}

class RecordChangeTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("T.DBF", KnownFields(), 3);
    PutRecord("T.DBF", 1, Row("ONE", "1.00", 'T', "20240101"));
    PutRecord("T.DBF", 2, Row("TWO", "2.00", 'F', "20240202"));
    PutRecord("T.DBF", 3, Row("THREE", "3.00", 'T', "20240303"));
  }
  // Record n as the file holds it, or empty when the file does not hold it whole.
  std::string Stored(const std::string& name, uint32_t n, uint16_t length = kRecordLength) {
    Bytes b = ReadFile(name);
    const size_t at = LoadLe16(b.data() + dbf::kHeaderLength) + size_t{length} * (n - 1);
    if (at + length > b.size()) return {};
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  uint32_t HeaderCount(const std::string& name) { return LoadLe32(ReadFile(name).data() + dbf::kRecordCount); }
  static const uint8_t* Image(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
  bool Locked(TableCursor* c, uint32_t n) {
    uint16_t flag = 0;
    EXPECT_EQ(c->ops->IsRecordNumberLocked(c, n, &flag), 0);
    return flag != 0;
  }
  Result LockAt(TableCursor* c, uint32_t n) {
    uint8_t record[kRecordLength];
    return c->ops->GetRecordAt(c, &n, 1, record, nullptr);
  }
};

TEST_F(RecordChangeTest, ABlankRecordIsBlanksOverTheCallersLayout) {
  TableCursor* c = OpenOk("T.DBF");
  uint8_t record[kRecordLength + 4];
  std::memset(record, 'x', sizeof record);
  ASSERT_EQ(c->ops->InitRecord(c, record), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), kRecordLength), std::string(kRecordLength, ' '));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record) + kRecordLength, 4), "xxxx");
  // With a field map only the mapped record is blanked.
  FieldDesc map[1] = {c->fieldDescs[0]};
  ASSERT_EQ(c->ops->SetFieldMap(c, 1, map), 0);
  std::memset(record, 'x', sizeof record);
  ASSERT_EQ(c->ops->InitRecord(c, record), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 12), std::string(11, ' ') + "x");
}

TEST_F(RecordChangeTest, AnAppendWritesTheRecordAndTheCountAndMovesTheCursorUnlessKept) {
  TableCursor* c = OpenOk("T.DBF");
  const std::string four = Row("FOUR", "4.00", 'F', "20240404");
  ASSERT_EQ(c->ops->InsertRecord(c, 0, Image(four), 0), 0);
  EXPECT_EQ(c->currentRecNo, 4u);
  // A shared table is written through at once.
  EXPECT_EQ(HeaderCount("T.DBF"), 4u);
  EXPECT_EQ(Stored("T.DBF", 4), four);
  EXPECT_EQ(ReadFile("T.DBF").back(), 0x1A) << "the end-of-file byte follows the last record";
  EXPECT_FALSE(Locked(c, 4)) << "the new record's lock is given back";

  const std::string five = Row("FIVE");
  ASSERT_EQ(c->ops->InsertRecord(c, 1, Image(five), 1), 0);
  EXPECT_EQ(c->currentRecNo, 4u) << "keepPosition leaves the cursor where it was";
  EXPECT_TRUE(Locked(c, 5)) << "lockAfter keeps the new record locked";
  EXPECT_EQ(Stored("T.DBF", 5), five);
  uint32_t count = 0;
  ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 5u);
  ASSERT_EQ(Close(c), 0);

  // Held exclusively, the records reach the file when the table is flushed.
  c = OpenOk("T.DBF", 0, kShareExclusive);
  ASSERT_EQ(c->ops->InsertRecord(c, 0, Image(Row("SIX")), 0), 0);
  ASSERT_EQ(c->ops->FlushTable(c, 0), 0);
  EXPECT_EQ(HeaderCount("T.DBF"), 6u);
  EXPECT_EQ(Stored("T.DBF", 6), Row("SIX"));
}

TEST_F(RecordChangeTest, AppendsOfTwoClientsFollowEachOtherAndAHeldGuardRefusesOne) {
  TableCursor* mine = OpenOk("T.DBF");
  OtherClient other;
  TableCursor* theirs = OpenOk("T.DBF");
  ASSERT_EQ(theirs->ops->InsertRecord(theirs, 0, Image(Row("THEIRS")), 0), 0);
  other.Leave();
  ASSERT_EQ(mine->ops->InsertRecord(mine, 0, Image(Row("MINE")), 0), 0);
  EXPECT_EQ(mine->currentRecNo, 5u) << "the append starts after the other client's";
  EXPECT_EQ(Stored("T.DBF", 4), Row("THEIRS"));
  EXPECT_EQ(Stored("T.DBF", 5), Row("MINE"));
  // While one client holds the guard (an append in progress), the other's append is refused
  // and changes nothing.
  other.Enter();
  ASSERT_EQ(theirs->tableLock->ops->AcquireGuard(theirs->tableLock), 0);
  other.Leave();
  EXPECT_EQ(mine->ops->InsertRecord(mine, 0, Image(Row("REFUSED")), 0), ErrLockedByOther);
  EXPECT_EQ(HeaderCount("T.DBF"), 5u);
  other.Enter();
  ASSERT_EQ(theirs->tableLock->ops->ReleaseGuard(theirs->tableLock), 0);
  other.Leave();
  ASSERT_EQ(mine->ops->InsertRecord(mine, 0, Image(Row("SIX")), 0), 0);
  EXPECT_EQ(mine->currentRecNo, 6u);
}

TEST_F(RecordChangeTest, AChangeKeepsOrGivesBackTheCallersLockAsAsked) {
  TableCursor* c = OpenOk("T.DBF");
  const std::string changed = Row("CHANGED", "9.50", 'F', "20241231");
  // Without a lock of its own the change locks the record and gives the lock back.
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, Image(changed), 0, 0), 0);
  EXPECT_EQ(Stored("T.DBF", 2), changed);
  EXPECT_EQ(c->currentRecNo, 2u);
  EXPECT_FALSE(Locked(c, 2));
  // A lock the caller holds stays, unless releaseLock asks for its end.
  ASSERT_EQ(LockAt(c, 3), 0);
  ASSERT_EQ(c->ops->ModifyRecord(c, 3, Image(Row("KEPT")), 0, 0), 0);
  EXPECT_TRUE(Locked(c, 3));
  ASSERT_EQ(c->ops->ModifyRecord(c, 3, Image(Row("RELEASED")), 0, 1), 0);
  EXPECT_FALSE(Locked(c, 3));
  EXPECT_EQ(Stored("T.DBF", 3), Row("RELEASED"));
  // Record 0 is the current one.
  ASSERT_EQ(c->ops->ModifyRecord(c, 0, Image(Row("CURRENT")), 0, 0), 0);
  EXPECT_EQ(Stored("T.DBF", 3), Row("CURRENT"));
}

TEST_F(RecordChangeTest, ARecordAnotherClientHoldsIsRefusedAndLeftAlone) {
  TableCursor* mine = OpenOk("T.DBF");
  OtherClient other;
  TableCursor* theirs = OpenOk("T.DBF");
  ASSERT_EQ(LockAt(theirs, 2), 0);
  other.Leave();
  const std::string before = Stored("T.DBF", 2);
  EXPECT_EQ(mine->ops->ModifyRecord(mine, 2, Image(Row("NO")), 0, 0), ErrLockedByOther);
  EXPECT_EQ(mine->ops->DeleteRecord(mine, 2, nullptr), ErrLockedByOther);
  ASSERT_EQ(mine->ops->SetProp(mine, kPropSoftDelete, 1, 0), 0);
  EXPECT_EQ(mine->ops->RecallRecord(mine, 2), ErrLockedByOther);
  EXPECT_EQ(Stored("T.DBF", 2), before);
}

TEST_F(RecordChangeTest, RecordNumbersOutsideTheTableMoveTheCursorAndChangeNothing) {
  TableCursor* c = OpenOk("T.DBF");
  const Bytes before = ReadFile("T.DBF");
  struct Case {
    uint32_t recNo;
    Result code;
    uint32_t position;
  };
  for (const Case& k : {Case{4, ErrEndOfTable, kRecNoAfterLast}, Case{0x80000000u, ErrBeginOfTable, 0}}) {
    c->currentRecNo = 2;
    EXPECT_EQ(c->ops->ModifyRecord(c, k.recNo, Image(Row("X")), 0, 0), k.code);
    EXPECT_EQ(c->currentRecNo, k.position);
    c->currentRecNo = 2;
    EXPECT_EQ(c->ops->DeleteRecord(c, k.recNo, nullptr), k.code);
    c->currentRecNo = 2;
    EXPECT_EQ(c->ops->RecallRecord(c, k.recNo), k.code);
  }
  c->currentRecNo = kRecNoBeforeFirst;
  EXPECT_EQ(c->ops->ModifyRecord(c, 0, Image(Row("X")), 0, 0), ErrBeginOfTable);
  EXPECT_EQ(ReadFile("T.DBF"), before);
}

TEST_F(RecordChangeTest, DeleteAndRecallUnderSoftDeleteOnAndOff) {
  TableCursor* c = OpenOk("T.DBF");
  // Deleted records hidden: a delete ends the caller's lock, a second delete and a recall are
  // refused, and a change of the deleted record too.
  ASSERT_EQ(LockAt(c, 1), 0);
  uint8_t before[kRecordLength];
  ASSERT_EQ(c->ops->DeleteRecord(c, 1, before), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(before), kRecordLength), Row("ONE", "1.00", 'T', "20240101"));
  EXPECT_EQ(Stored("T.DBF", 1), "*" + Row("ONE", "1.00", 'T', "20240101").substr(1));
  EXPECT_FALSE(Locked(c, 1));
  EXPECT_EQ(c->currentRecNo, 1u);
  EXPECT_EQ(c->ops->DeleteRecord(c, 1, nullptr), ErrRecordDeleted);
  EXPECT_EQ(c->ops->RecallRecord(c, 1), ErrInvalidState);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, Image(Row("ONE")), 0, 0), ErrRecordDeleted);
  // Deleted records visible: the caller's lock outlives the delete, and recall works once.
  ASSERT_EQ(c->ops->SetProp(c, kPropSoftDelete, 1, 0), 0);
  ASSERT_EQ(LockAt(c, 2), 0);
  ASSERT_EQ(c->ops->DeleteRecord(c, 2, nullptr), 0);
  EXPECT_TRUE(Locked(c, 2));
  EXPECT_EQ(Stored("T.DBF", 2)[0], '*');
  ASSERT_EQ(c->ops->RecallRecord(c, 1), 0);
  EXPECT_EQ(Stored("T.DBF", 1), Row("ONE", "1.00", 'T', "20240101"));
  const Bytes unchanged = ReadFile("T.DBF");
  EXPECT_EQ(c->ops->RecallRecord(c, 3), ErrInvalidState) << "a record that is not deleted";
  EXPECT_EQ(ReadFile("T.DBF"), unchanged) << "and nothing is written";
}

TEST_F(RecordChangeTest, RightsRefuseTheChangesTheyLack) {
  TableCursor* c = OpenOk("T.DBF");
  RightsBlock rights{1, 1, 1, 1};
  c->translation.rights = &rights;
  const Bytes before = ReadFile("T.DBF");
  // Each block lacks one right; the operations that need it are refused.
  rights = {0, 1, 1, 1};
  EXPECT_EQ(c->ops->InsertRecord(c, 0, Image(Row("NEW")), 0), ErrNoTableRight);
  for (RightsBlock lacking : {RightsBlock{1, 0, 1, 1}, RightsBlock{1, 1, 1, 0}}) {
    rights = lacking;
    EXPECT_EQ(c->ops->ModifyRecord(c, 1, Image(Row("NEW")), 0, 0), ErrNoTableRight);
  }
  rights = {1, 1, 0, 1};
  EXPECT_EQ(c->ops->DeleteRecord(c, 1, nullptr), ErrNoTableRight);
  EXPECT_EQ(c->ops->RecallRecord(c, 1), ErrNoTableRight);
  EXPECT_EQ(ReadFile("T.DBF"), before);
  c->translation.rights = nullptr;
}

// The lock field is stamped by every change and counts them: blanks become a count, and the
// stamp carries the date, time and the user's name.
TEST_F(RecordChangeTest, TheLockFieldIsStampedAndCounted) {
  auto fields = KnownFields();
  fields.push_back({"_VELLOLOCK", PhysCharacter, 16, 0, 0});
  WriteTable("L.DBF", fields, 1);
  constexpr uint16_t kLength = kRecordLength + 16;
  TableCursor* c = OpenOk("L.DBF");
  ASSERT_EQ(c->file->lockFieldNo, 5);
  const uint16_t at = c->file->nativeDescs[4].offset;
  auto count = [&](uint32_t n) { return LoadLe16(Image(Stored("L.DBF", n, kLength)) + at); };
  const std::string blank(kLength, ' ');
  ASSERT_EQ(c->ops->InsertRecord(c, 0, Image(blank), 0), 0);
  EXPECT_EQ(count(2), 1);
  const std::string stamp = Stored("L.DBF", 2, kLength).substr(at, 16);
  EXPECT_GE(static_cast<uint8_t>(stamp[5]), 100) << "the year counts from 1900";
  EXPECT_GE(static_cast<uint8_t>(stamp[6]), 1);
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, Image(blank), 0, 0), 0);
  EXPECT_EQ(count(2), 2) << "the caller's blanks do not reset the count";
  ASSERT_EQ(c->ops->SetProp(c, kPropSoftDelete, 1, 0), 0);
  ASSERT_EQ(c->ops->DeleteRecord(c, 2, nullptr), 0);
  ASSERT_EQ(c->ops->RecallRecord(c, 2), 0);
  EXPECT_EQ(count(2), 4);
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, Image(blank), 0, 0), 0);
  EXPECT_EQ(count(1), 1) << "two blank count bytes count as 0";
  // While stamps are suppressed, appends and changes leave the field as the caller has it.
  c->suppressLockStamp = 1;
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, Image(blank), 0, 0), 0);
  EXPECT_EQ(Stored("L.DBF", 1, kLength), blank);
  ASSERT_EQ(c->ops->DeleteRecord(c, 1, nullptr), 0);
  EXPECT_EQ(count(1), 1) << "a delete stamps always";
}

// An insertion at a place moves the records after it up by one; it needs the table to itself.
TEST_F(RecordChangeTest, AnInsertionAtAPlaceMovesTheRecordsAfterIt) {
  TableCursor* shared = OpenOk("T.DBF");
  EXPECT_EQ(shared->ops->InsertRecordAt(shared, 0, Image(Row("NO"))), ErrExclusiveNeeded);
  ASSERT_EQ(Close(shared), 0);
  TableCursor* c = OpenOk("T.DBF", 0, kShareExclusive);
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  EXPECT_EQ(c->ops->InsertRecordAt(c, 0, Image(Row("NO"))), ErrTableShared) << "another cursor uses the file";
  ASSERT_EQ(Close(clone), 0);
  c->currentRecNo = 2;
  ASSERT_EQ(c->ops->InsertRecordAt(c, 0, Image(Row("BEFORE2"))), 0);
  EXPECT_EQ(c->currentRecNo, 2u);
  c->currentRecNo = kRecNoBeforeFirst;
  ASSERT_EQ(c->ops->InsertRecordAt(c, 0, Image(Row("FIRST"))), 0);
  EXPECT_EQ(c->currentRecNo, 1u);
  c->currentRecNo = kRecNoAfterLast;
  ASSERT_EQ(c->ops->InsertRecordAt(c, 0, Image(Row("LAST"))), 0);
  EXPECT_EQ(c->currentRecNo, 6u);
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(HeaderCount("T.DBF"), 6u);
  const char* order[] = {"FIRST", "ONE", "BEFORE2", "TWO", "THREE", "LAST"};
  for (uint32_t n = 1; n <= 6; ++n) EXPECT_EQ(Stored("T.DBF", n).substr(1, 10), Row(order[n - 1]).substr(1, 10)) << n;
  EXPECT_EQ(Stored("T.DBF", 4), Row("TWO", "2.00", 'F', "20240202")) << "a moved record keeps every byte";
}

TEST_F(RecordChangeTest, AReadOnlyCursorChangesNothing) {
  TableCursor* c = OpenOk("T.DBF", kOpenReadOnly);
  const Bytes before = ReadFile("T.DBF");
  EXPECT_EQ(c->ops->InsertRecord(c, 0, Image(Row("NEW")), 0), ErrReadOnlyTable);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, Image(Row("NEW")), 0, 0), ErrReadOnlyTable);
  EXPECT_EQ(c->ops->DeleteRecord(c, 1, nullptr), ErrReadOnlyTable);
  EXPECT_EQ(ReadFile("T.DBF"), before);
}

}  // namespace
}  // namespace cursortest
