// Each cursor's own operations table: the template copy, the read-only, field-map and
// filter-compile patches, and the slots answered from the cursor's own fields.
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/cursor_slots.h"
#include "cursor/navigation.h"
#include "cursor_fixture.h"

namespace cursortest {
namespace {

using Slot = void*;

// Reads entry n of an operations table as a bare pointer, by copying its bytes, so that members of
// different function types can be compared with each other and with null. It relies on the table
// being an unbroken run of pointer-sized entries, and n is not checked: callers keep it below 105.
Slot SlotOf(const CursorOps& ops, size_t n) {
  Slot s;
  std::memcpy(&s, reinterpret_cast<const uint8_t*>(&ops) + n * sizeof(void*), sizeof s);
  return s;
}

// Both lists hold zero-based positions in the table, as SlotOf counts them, so inserting a member
// into CursorOps shifts the numbers behind it.
constexpr size_t kEmptySlots[] = {8, 9, 19, 20, 27, 28, 31, 32, 33, 34, 42, 43, 49, 56};
constexpr size_t kReadOnlySlots[] = {7, 55, 90, 91, 94, 95};

bool In(const size_t* list, size_t n, size_t slot) {
  for (size_t i = 0; i < n; ++i)
    if (list[i] == slot) return true;
  return false;
}

// Checks both directions: an entry that loses its function fails just as one that is filled while
// still listed as empty. The failing slot number is printed with the message.
TEST(CursorOpsTemplate, EmptySlotsAreNullAndTheOthersAreFilled) {
  for (size_t slot = 0; slot < 105; ++slot) {
    if (In(kEmptySlots, std::size(kEmptySlots), slot))
      EXPECT_EQ(SlotOf(kCursorOpsTemplate, slot), nullptr) << slot;
    else
      EXPECT_NE(SlotOf(kCursorOpsTemplate, slot), nullptr) << slot;
  }
}

using CursorOpsTest = CursorTest;

TEST_F(CursorOpsTest, ReadOnlyPatchesOnlyTheChangingSlotsOfItsOwnCopy) {
  WriteTable("CUST.DBF", KnownFields(), 2);
  // The 28 bytes are the delete flag, NAME in 10, AMOUNT in 8 as "   12.50", FLAG in 1 and DAY in
  // 8.
  PutRecord("CUST.DBF", 2, " ALPHA        12.50T20261222");
  TableCursor* ro = OpenOk("CUST.DBF", kOpenReadOnly);
  TableCursor* rw = OpenOk("CUST.DBF", kOpenReadWrite);
  ASSERT_NE(ro, nullptr);
  ASSERT_NE(rw, nullptr);
  // Both cursors stand on one shared file object, so the differences found below can only lie in
  // each cursor's own table, not in the file.
  ASSERT_EQ(ro->file, rw->file);
  for (size_t slot = 0; slot < 105; ++slot) {
    const bool patched = In(kReadOnlySlots, std::size(kReadOnlySlots), slot);
    EXPECT_EQ(SlotOf(*rw->ops, slot), SlotOf(kCursorOpsTemplate, slot)) << slot;
    if (patched)
      EXPECT_NE(SlotOf(*ro->ops, slot), SlotOf(kCursorOpsTemplate, slot)) << slot;
    else
      EXPECT_EQ(SlotOf(*ro->ops, slot), SlotOf(kCursorOpsTemplate, slot)) << slot;
  }
  // A blank record will do, because each of the six changing calls must be refused whatever it is
  // given.
  uint8_t record[28];
  std::memset(record, ' ', sizeof record);
  uint32_t count = 1;
  EXPECT_EQ(ro->ops->InsertRecord(ro, 0, record, 0), ErrReadOnlyTable);
  EXPECT_EQ(ro->ops->WriteRecordBlock(ro, &count, record, nullptr), ErrReadOnlyTable);
  EXPECT_EQ(ro->ops->ModifyRecord(ro, 1, record, 0, 0), ErrReadOnlyTable);
  EXPECT_EQ(ro->ops->DeleteRecord(ro, 1, nullptr), ErrReadOnlyTable);
  EXPECT_EQ(ro->ops->RecallRecord(ro, 1), ErrReadOnlyTable);
  EXPECT_EQ(ro->ops->InsertRecordAt(ro, 0, record), ErrReadOnlyTable);
  // The read-write cursor's copy is untouched.
  EXPECT_EQ(rw->ops->InsertRecord, kCursorOpsTemplate.InsertRecord);
  // Still answering queries.
  uint16_t size = 0;
  EXPECT_EQ(ro->ops->GetRecordSize(ro, &size), 0);
  EXPECT_EQ(size, 28);
  // Starts at 9 so that the 0 expected below must have been written by the call. The length
  // pointer may be null when the size is not wanted.
  uint16_t mode = 9;
  EXPECT_EQ(ro->ops->GetProp(ro, kPropShareMode, 2, &mode, nullptr), 0);
  EXPECT_EQ(mode, 0);
  // And still reading records and their fields.
  ASSERT_EQ(ro->ops->SetToRecNo(ro, 2, nullptr), 0);
  ASSERT_EQ(ro->ops->GetRecord(ro, 0, record, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 28), " ALPHA        12.50T20261222");
  ASSERT_EQ(ro->ops->SetProp(ro, 0x00050005, 2, 0), 0);
  double amount = 0;
  uint16_t blank = 9;
  // Field 2 is AMOUNT: its text "   12.50" comes back as the double 12.5, and the blank flag must
  // be cleared from 9 to 0.
  ASSERT_EQ(ro->ops->GetField(ro, 2, record, &amount, &blank), 0);
  EXPECT_EQ(amount, 12.5);
  EXPECT_EQ(blank, 0);
  // Stepping back from record 2 gives record 1, which WriteTable left blank, so the first byte of
  // NAME is a space and no longer the A of ALPHA.
  ASSERT_EQ(ro->ops->GetPriorRecord(ro, 0, record, nullptr), 0);
  EXPECT_EQ(record[1], ' ');
}

TEST_F(CursorOpsTest, FieldMapPutsItsImageRoutinesIntoTheCursorsSlots) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF");
  TableCursor* other = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  // The map names FLAG before NAME, the reverse of their order in the table, so a correct image
  // has to move bytes and cannot be a plain copy.
  FieldDesc map[2] = {};
  std::strcpy(map[0].name, "FLAG");
  map[0].type = 1;
  std::strcpy(map[1].name, "NAME");
  map[1].type = 1;
  ASSERT_EQ(c->ops->SetFieldMap(c, 2, map), 0);
  EXPECT_NE(SlotOf(*c->ops, 73), SlotOf(kCursorOpsTemplate, 73));
  EXPECT_NE(SlotOf(*c->ops, 74), SlotOf(kCursorOpsTemplate, 74));
  // The map belongs to one cursor: a second cursor on the same table keeps the template's routine.
  EXPECT_EQ(SlotOf(*other->ops, 74), SlotOf(kCursorOpsTemplate, 74));
  uint8_t physical[28];
  std::memset(physical, ' ', sizeof physical);
  std::memcpy(physical + 1, "ALPHA     ", 10);
  // FLAG lies at offset 19, after the delete flag (1), NAME (10) and AMOUNT (8).
  physical[19] = 'T';
  // The mapped record is 12 bytes: delete flag, FLAG in 1 and NAME in 10. With the values above
  // that gives a space, T and then the padded ALPHA.
  uint8_t mapped[12] = {};
  c->ops->GetRecordImage(c, physical, mapped);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(mapped), 12), " TALPHA     ");
  // A count of 0 with a null map removes the map, and both slots must return to the template's
  // entries.
  ASSERT_EQ(c->ops->SetFieldMap(c, 0, nullptr), 0);
  EXPECT_EQ(SlotOf(*c->ops, 73), SlotOf(kCursorOpsTemplate, 73));
  EXPECT_EQ(SlotOf(*c->ops, 74), SlotOf(kCursorOpsTemplate, 74));
}

TEST_F(CursorOpsTest, FilterCompilePatchHandsOutFilterComparisonsUntilRestored) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FieldCompareProc key = nullptr, filter = nullptr;
  uint16_t useDefault = 9;
  // DAY: the engine's default for keys, the date filter comparison while a filter compiles.
  ASSERT_EQ(c->ops->GetFieldCompare(c, 4, 0, &key, &useDefault), 0);
  EXPECT_EQ(useDefault, 1);
  // The patch works on this cursor's own table. The same question about field 4 then yields a
  // comparison routine and useDefault 0, where it gave 1 before.
  PatchFilterCompare(c->ops);
  ASSERT_EQ(c->ops->GetFieldCompare(c, 4, 0, &filter, &useDefault), 0);
  EXPECT_EQ(useDefault, 0);
  EXPECT_NE(filter, nullptr);
  // Without the restore, later key comparisons on this cursor would still be handed the filter's
  // routine.
  RestoreFieldCompare(c->ops);
  EXPECT_EQ(SlotOf(*c->ops, 81), SlotOf(kCursorOpsTemplate, 81));
}

TEST_F(CursorOpsTest, IndexOpenTellsAMissingFileFromADamagedOne) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ops->OpenIndex(c, Path("X.MDX").c_str(), 0, 0), ErrIndexNotFound);
  // Now the file exists but holds 512 zero bytes, so the same call must report damage instead of
  // absence.
  WriteFile("X.MDX", Bytes(512, 0));
  EXPECT_EQ(c->ops->OpenIndex(c, Path("X.MDX").c_str(), 0, 0), ErrFileCorrupt);
}

TEST_F(CursorOpsTest, ValueSlotsAnswerFromTheCursorsOwnFields) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  // These three slots return their value directly, not a result code. For the last one 0 means
  // that there is no such field, since field numbers start at 1.
  EXPECT_EQ(c->ops->GetBookmarkSize(c), sizeof(Bookmark));
  EXPECT_EQ(c->ops->HasFilters(c), 0);
  EXPECT_EQ(c->ops->FindFirstBlobField(c), 0);
}

TEST_F(CursorOpsTest, FieldSlotsReachTheFieldTranslation) {
  WriteTable("CUST.DBF", KnownFields(), 1);
  TableCursor* c = OpenOk("CUST.DBF", 0, 0, 2);
  ASSERT_NE(c, nullptr);
  uint8_t record[28];
  std::memset(record, ' ', sizeof record);
  double amount = 12.5;
  ASSERT_EQ(c->ops->PutField(c, 2, record, &amount), 0);
  // AMOUNT starts at offset 11, and its 8 bytes hold the number right-aligned with two decimals.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 11), 8), "   12.50");
  double back = 0;
  uint16_t blank = 9;
  ASSERT_EQ(c->ops->GetField(c, 2, record, &back, &blank), 0);
  EXPECT_EQ(back, 12.5);
  EXPECT_EQ(blank, 0);
  // IsFieldBlank takes the address of the field's own bytes, here FLAG at 19, whereas GetField and
  // PutField take the start of the record.
  ASSERT_EQ(c->ops->IsFieldBlank(c, 3, record + 19, &blank), 0);
  EXPECT_EQ(blank, 1);
  // The table has four fields, so 5 is the first number out of range.
  EXPECT_EQ(c->ops->GetField(c, 5, record, &back, &blank), ErrInvalidType);
}

}  // namespace
}  // namespace cursortest
