// Cloning and closing: what a clone shares and what it has of its own, and what each close
// releases.
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/filter_list.h"
#include "cursor/table_rights.h"
#include "cursor_fixture.h"
#include "cursors.h"
#include "engine/binding.h"
#include "fields/field_types.h"
#include "frame/object_registry.h"
#include "sessions.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace cursortest {
namespace {

using CloneTest = CursorTest;

// Gives the source a position, a pending status, soft delete, a name and a field map before
// cloning, so that a clone in a fresh cursor's state would not pass. File and lock holder must be
// the same objects with a count of 2; ops table, scratch record, handle and map must be the
// clone's own.
TEST_F(CloneTest, CloneSharesTheFileAndHasItsOwnEverythingElse) {
  WriteTable("CUST.DBF", KnownFields(), 3);
  TableCursor* src = OpenOk("CUST.DBF", 0, 0, kModeLogical);
  ASSERT_NE(src, nullptr);
  src->currentRecNo = 2;
  src->pendingStatus = ErrEndOfTable;
  ASSERT_EQ(src->ops->SetProp(src, kPropSoftDelete, 1, 0), 0);
  const std::string name = "ORDERS";
  ASSERT_EQ(src->ops->SetProp(src, kPropCursorName, reinterpret_cast<uintptr_t>(name.c_str()), 0), 0);
  // FLAG comes before NAME here, the reverse of the table, so a map rebuilt from the file's own
  // descriptors would not match.
  FieldDesc map[2] = {};
  std::strcpy(map[0].name, "FLAG");
  map[0].type = 1;
  std::strcpy(map[1].name, "NAME");
  map[1].type = 1;
  ASSERT_EQ(src->ops->SetFieldMap(src, 2, map), 0);

  TableCursor* clone = nullptr;
  ASSERT_EQ(src->ops->CloneCursor(src, 0, &clone), 0);
  Keep(clone);
  EXPECT_EQ(clone->file, src->file);
  EXPECT_EQ(src->file->useCount, 2);
  // One lock holder per client and file: the clone holds it too.
  EXPECT_EQ(clone->tableLock, src->tableLock);
  EXPECT_EQ(src->tableLock->useCount, 2);
  EXPECT_EQ(clone->ops, &clone->opsTable);
  EXPECT_EQ(std::memcmp(clone->ops, src->ops, sizeof(CursorOps)), 0);
  // The scratch record lies directly behind the TableCursor in the same block. An address copied
  // from the source would point into the source's memory.
  EXPECT_EQ(clone->scratchRecord, reinterpret_cast<uint8_t*>(clone) + sizeof(TableCursor));
  EXPECT_NE(clone->engineHandle, 0u);
  EXPECT_NE(clone->engineHandle, src->engineHandle);
  EXPECT_EQ(clone->currentRecNo, 2u);
  EXPECT_EQ(clone->pendingStatus, ErrEndOfTable);
  EXPECT_EQ(clone->includeDeleted, 1);
  EXPECT_STREQ(clone->cursorName, "ORDERS");
  EXPECT_EQ(clone->translation.translationMode, kModeLogical);
  ASSERT_EQ(clone->translation.mapCount, 2);
  EXPECT_NE(clone->translation.mapSteps, src->translation.mapSteps);
  EXPECT_EQ(std::memcmp(clone->translation.mapDescs, src->translation.mapDescs, 2 * sizeof(FieldDesc)), 0);
  // Changing one leaves the other.
  ASSERT_EQ(src->ops->SetFieldMap(src, 0, nullptr), 0);
  EXPECT_EQ(clone->translation.mapCount, 2);
  uint16_t size = 0;
  ASSERT_EQ(clone->ops->GetRecordSize(clone, &size), 0);
  // 1 + 1 + 10 = 12 bytes for the two mapped fields: the clone kept its map, as the full record of
  // this table has 28 bytes.
  EXPECT_EQ(size, 1 + 1 + 10);
  clone->currentRecNo = 3;
  EXPECT_EQ(src->currentRecNo, 2u);
}

// Record n of a KnownFields table whose NAME is "Rn".
std::string NamedRecord(int n) {
  // Byte 0 is the blank delete flag and NAME starts at byte 1. For n = 3 the image is a blank, R3,
  // and blanks up to the record length of 28.
  std::string r = " R" + std::to_string(n);
  r.resize(28, ' ');
  return r;
}

// Decodes field 1 through the cursor's own GetField. The buffer has room for ten characters and a
// NUL. EXPECT is used because a Google Test ASSERT cannot stand in a function that returns a
// value.
std::string NameOf(TableCursor* c, const std::string& record) {
  char name[11] = {};
  uint16_t blank = 0;
  EXPECT_EQ(c->ops->GetField(c, 1, reinterpret_cast<const uint8_t*>(record.data()), name, &blank), 0);
  return name;
}

class CloneReadingTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 4);
    for (int n = 1; n <= 4; ++n) PutRecord("CUST.DBF", n, NamedRecord(n));
  }
  // The NAME of the record a step reads, or the step's result code.
  std::string Step(TableCursor* c, bool forward) {
    // The # fill exposes a read that reports success without writing the buffer: the name would
    // then consist of # characters.
    std::string record(28, '#');
    auto* buffer = reinterpret_cast<uint8_t*>(record.data());
    Result r = forward ? c->ops->GetNextRecord(c, 0, buffer, nullptr) : c->ops->GetPriorRecord(c, 0, buffer, nullptr);
    return r ? "error " + std::to_string(r) : NameOf(c, record);
  }
};

// The clone takes over the position as well as the file: with the source on R1, its first step
// gives R2. From there the two move independently. After the clone has run past R4, a step back
// returns R4, while the source goes back from R2 to R1.
TEST_F(CloneReadingTest, CloneReadsTheSameNextRecordAndThenGoesItsOwnWay) {
  TableCursor* src = OpenOk("CUST.DBF", 0, 0, kModeLogical);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(Step(src, true), "R1");
  TableCursor* clone = nullptr;
  ASSERT_EQ(src->ops->CloneCursor(src, 0, &clone), 0);
  Keep(clone);
  EXPECT_EQ(Step(clone, true), "R2");
  EXPECT_EQ(Step(clone, true), "R3");
  EXPECT_EQ(Step(src, true), "R2");  // the source stayed where it was
  EXPECT_EQ(Step(clone, true), "R4");
  EXPECT_EQ(Step(clone, true), "error " + std::to_string(ErrEndOfTable));
  EXPECT_EQ(Step(src, false), "R1");
  EXPECT_EQ(Step(clone, false), "R4");
}

// The file object is taken from b before a closes, so the use count can still be read afterwards.
// A third cursor opened while b stands on R3 starts at R1 and reads on after b has closed.
TEST_F(CloneReadingTest, ClosingOneOfTwoCursorsLeavesTheOtherReading) {
  TableCursor* a = OpenOk("CUST.DBF", 0, 0, kModeLogical);
  TableCursor* b = OpenOk("CUST.DBF", 0, 0, kModeLogical);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Step(a, true), "R1");
  EXPECT_EQ(Step(b, true), "R1");
  DbfFile* file = b->file;
  ASSERT_EQ(Close(a), 0);
  EXPECT_EQ(file->useCount, 1);
  EXPECT_EQ(Step(b, true), "R2");
  EXPECT_EQ(Step(b, true), "R3");
  uint32_t count = 0;
  ASSERT_EQ(b->ops->GetRecordCount(b, &count), 0);
  EXPECT_EQ(count, 4u);
  // And the other way round: the cursor that stays is the first one.
  TableCursor* c = OpenOk("CUST.DBF", 0, 0, kModeLogical);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Step(c, true), "R1");
  ASSERT_EQ(Close(b), 0);
  EXPECT_EQ(Step(c, true), "R2");
}

// Read-only lives in the cursor's own ops table: the clone's DeleteRecord refuses while the
// source's slot still equals the template. The restriction is inherited, so a clone of the
// read-only cursor refuses too, even when read-only is not asked for.
TEST_F(CloneTest, ReadOnlyCloneOfAWritableCursorAndTheOtherWayRound) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* rw = OpenOk("CUST.DBF");
  ASSERT_NE(rw, nullptr);
  TableCursor* ro = nullptr;
  ASSERT_EQ(rw->ops->CloneCursor(rw, 1, &ro), 0);
  Keep(ro);
  EXPECT_EQ(ro->ops->DeleteRecord(ro, 1, nullptr), ErrReadOnlyTable);
  EXPECT_EQ(rw->ops->DeleteRecord, kCursorOpsTemplate.DeleteRecord);
  TableCursor* again = nullptr;
  ASSERT_EQ(ro->ops->CloneCursor(ro, 0, &again), 0);
  Keep(again);
  EXPECT_EQ(again->ops->DeleteRecord(again, 1, nullptr), ErrReadOnlyTable);
}

TEST_F(CloneTest, CloseKeepsTheFileForItsOtherCursorsAndReleasesEverythingAtTheLast) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  const size_t registered = host::RegisteredCursorCount();
  TableCursor* a = OpenOk("CUST.DBF");
  ASSERT_NE(a, nullptr);
  TableCursor* b = nullptr;
  ASSERT_EQ(a->ops->CloneCursor(a, 0, &b), 0);
  EXPECT_EQ(host::RegisteredCursorCount(), registered + 2);
  DbfFile* file = a->file;
  // Saved first, because a must not be read after its close.
  const uint32_t handleA = a->engineHandle;
  ASSERT_EQ(Close(a), 0);
  host::RegisteredCursor reg;
  EXPECT_FALSE(host::FindRegisteredCursor(handleA, &reg));
  EXPECT_EQ(file->useCount, 1);
  EXPECT_EQ(XBFINDOBJ(file->path, kRegistryDbfFile), reinterpret_cast<uintptr_t>(file));
  uint16_t count = 0;
  ASSERT_EQ(b->ops->GetShareCount(b, &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(b->ops->CloseCursor(b), 0);
  EXPECT_EQ(host::RegisteredCursorCount(), registered);
  EXPECT_EQ(XBFINDOBJ(nullptr, kRegistryDbfFile), 0u);
  // The lock holders are gone: the file opens exclusively.
  EXPECT_NE(OpenOk("CUST.DBF", 0, kShareExclusive), nullptr);
}

// The clone joins the same file object in exclusive mode instead of being refused like a second
// open. Closing it leaves the source as the one remaining user.
TEST_F(CloneTest, ClosingAClonedExclusiveCursor) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* a = OpenOk("CUST.DBF", 0, kShareExclusive);
  ASSERT_NE(a, nullptr);
  TableCursor* b = nullptr;
  ASSERT_EQ(a->ops->CloneCursor(a, 0, &b), 0);
  EXPECT_EQ(b->shareMode, kShareExclusive);
  EXPECT_EQ(Close(b), 0);
  EXPECT_EQ(a->file->useCount, 1);
}

// Rights that grant everything restrict nothing, so ApplyRights must leave the cursor without a
// rights block and with the template's image function.
TEST_F(CloneTest, RightsThatGrantEverythingLeaveTheCursorUnprotected) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  c->translation.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  *c->translation.rights = {1, 1, 1, 1};
  ASSERT_EQ(ApplyRights(c), 0);
  EXPECT_EQ(c->translation.rights, nullptr);
  EXPECT_EQ(c->ops->GetRecordImage, kCursorOpsTemplate.GetRecordImage);
}

// With no right on field 0 and a read-only right on field 1, the image functions are replaced:
// NAME reads as blanks and AMOUNT comes through unchanged. The clone must filter in the same way
// from its own copy of the rights block.
TEST_F(CloneTest, FieldRightsSelectTheRightsImagesAndCloneWithTheCursor) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  c->translation.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  *c->translation.rights = {0, 1, 0, 1};
  FieldDesc* physical = c->file->nativeDescs;
  physical[0].rights = kFieldRightNone;
  physical[1].rights = kFieldRightReadOnly;
  ASSERT_EQ(ApplyRights(c), 0);
  ASSERT_NE(c->translation.rights, nullptr);
  EXPECT_NE(c->ops->GetRecordImage, kCursorOpsTemplate.GetRecordImage);
  EXPECT_NE(c->ops->PutRecordImage, kCursorOpsTemplate.PutRecordImage);
  uint8_t stored[28];
  // The 28 bytes are the delete flag, SECRET padded to 10, the amount in 8, T in 1 and the date in
  // 8. Blank flag and hidden NAME make the 11 leading blanks expected below.
  std::memcpy(stored, " SECRET    00001.50T20261222", 28);
  uint8_t seen[28];
  c->ops->GetRecordImage(c, stored, seen);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(seen), 28), "           00001.50T20261222");
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  Keep(clone);
  ASSERT_NE(clone->translation.rights, nullptr);
  EXPECT_NE(clone->translation.rights, c->translation.rights);
  EXPECT_EQ(clone->translation.rights->modify, 1);
  // Wiped so that the second comparison cannot pass on the bytes the source's call left there.
  std::memset(seen, 0, sizeof seen);
  clone->ops->GetRecordImage(clone, stored, seen);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(seen), 28), "           00001.50T20261222");
  // The descriptors belong to the file object both cursors share, so the full rights are put back
  // before the cursors go.
  physical[0].rights = physical[1].rights = kFieldRightFull;
}

}  // namespace
}  // namespace cursortest

namespace cursortest {
namespace {

int16_t PassAll(uintptr_t, const uint8_t*, uint32_t) { return 1; }

TEST_F(CloneTest, FailedCloneReleasesWhatItObtained) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* src = OpenOk("CUST.DBF");
  ASSERT_NE(src, nullptr);
  const size_t registered = host::RegisteredCursorCount();
  // A filter the clone cannot add again (its callback gone): the clone fails after its file,
  // lock and registration.
  void* filter = nullptr;
  ASSERT_EQ(src->ops->AddFilter(src, 0, 1, 0, nullptr, reinterpret_cast<void*>(PassAll), &filter), 0);
  static_cast<FilterNode*>(filter)->callback = nullptr;
  // The non-null start value shows that the failing call itself sets the result to null.
  TableCursor* clone = reinterpret_cast<TableCursor*>(1);
  EXPECT_EQ(src->ops->CloneCursor(src, 0, &clone), ErrFilterEmpty);
  // The filter goes before the last check, so that the null result pointer is the one thing wrong
  // with that call.
  ASSERT_EQ(src->ops->DropFilter(src, filter), 0);
  EXPECT_EQ(clone, nullptr);
  EXPECT_EQ(src->file->useCount, 1);
  EXPECT_EQ(src->tableLock->useCount, 1);
  EXPECT_EQ(host::RegisteredCursorCount(), registered);
  EXPECT_EQ(src->ops->CloneCursor(src, 0, nullptr), ErrInvalidParameter);
}

using DefaultDatabaseTest = CursorTest;

// A null database is refused while no default is set and resolved through the default once there
// is one. The bare name still becomes CUST.DBF in that database's directory.
TEST_F(DefaultDatabaseTest, OpenWithoutADatabaseUsesTheEnginesDefault) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* c = nullptr;
  host::SetDefaultDatabase(nullptr);
  EXPECT_EQ(OpenTableCursor(nullptr, 0, "CUST", "VELLO", 0, 0, 0, 0, &c), ErrInvalidParameter);
  host::SetDefaultDatabase(db_.object());
  ASSERT_EQ(OpenTableCursor(nullptr, 0, "CUST", "VELLO", 0, 0, 0, 0, &c), 0);
  Keep(c);
  // The default outlives the test, so it is cleared before later tests can see it.
  host::SetDefaultDatabase(nullptr);
  EXPECT_EQ(std::string(c->file->path), Path("CUST.DBF"));
}

}  // namespace
}  // namespace cursortest
