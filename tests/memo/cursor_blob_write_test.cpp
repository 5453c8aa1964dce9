// Memo, OLE and binary values written through a cursor's BLOB slots and committed with the
// record by ModifyRecord, in the three memo forms.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "abi/byte_order.h"
#include "cursor/record_blobs.h"
#include "cursor_fixture.h"
#include "fields/rights_block.h"
#include "memo_test_files.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"
#include "write_failure.h"

namespace cursor_blob_write_test {
namespace {

using cursortest::Bytes;
using memotest::AllBytes;

constexpr uint16_t kName = 1;
constexpr uint16_t kNote = 2;
constexpr uint16_t kPicture = 3;  // level-5 table only
constexpr uint16_t kRaw = 4;      // level-5 table only
constexpr uint16_t kNoteOffset = 1 + 10;
constexpr uint16_t kPictureOffset = kNoteOffset + 10;

class BlobWriteTest : public cursortest::CursorTest {
 protected:
  void TearDown() override {
    host::ClearWriteFailure();
    CursorTest::TearDown();
  }
  // A level-3 table NAME C(10), NOTE M with an empty level-3 DBT, three blank records.
  void MakeLevel3() {
    WriteTable("NOTES.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, 3, 0, 3);
    ASSERT_EQ(CreateDbt3File(Path("NOTES.DBT").c_str()), 0);
  }
  // A level-5 table NAME C(10), NOTE M, PIC G, RAW B with an empty level-4 DBT of 512-byte
  // blocks, three blank records.
  void MakeLevel5() {
    WriteTable("DOCS.DBF",
               {{"NAME", PhysCharacter, 10, 0, 0},
                {"NOTE", PhysMemo, 10, 0, 0},
                {"PIC", PhysOle, 10, 0, 0},
                {"RAW", PhysBinary, 10, 0, 0}},
               3, 0, 5);
    ASSERT_EQ(CreateDbt4File(Path("DOCS.DBT").c_str(), "DOCS", 512, 0), 0);
  }
  Bytes Record(TableCursor* c, uint32_t n) {
    uint16_t size = 0;
    EXPECT_EQ(c->ops->GetRecordSize(c, &size), 0);
    Bytes record(size, 0);
    EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record.data(), nullptr), 0);
    return record;
  }
  static std::string FieldText(const Bytes& record, uint16_t offset) {
    return std::string(reinterpret_cast<const char*>(record.data()) + offset, 10);
  }
  // Opens a BLOB on the field, replaces its value, and writes the record.
  Result Write(TableCursor* c, Bytes& record, uint32_t n, uint16_t field, const std::string& value) {
    if (Result r = c->ops->OpenBlob(c, record.data(), field, 0)) return r;
    Result r = c->ops->TruncateBlob(c, record.data(), field, 0);
    if (r == 0) r = c->ops->PutBlob(c, record.data(), field, 0, static_cast<uint32_t>(value.size()), value.data());
    if (r == 0) r = c->ops->ModifyRecord(c, n, record.data(), 0, 0);
    Result closed = c->ops->FreeBlob(c, record.data(), field);
    return r ? r : closed;
  }
  // The field's whole value, through a BLOB opened on a copy of the record.
  std::string Read(TableCursor* c, const Bytes& record, uint16_t field) {
    Bytes copy = record;
    EXPECT_EQ(c->ops->OpenBlob(c, copy.data(), field, 1), 0);
    uint32_t size = 0;
    EXPECT_EQ(c->ops->GetBlobSize(c, copy.data(), field, &size), 0);
    std::string value(size, '\0');
    uint32_t count = 0;
    EXPECT_EQ(c->ops->GetBlob(c, copy.data(), field, 0, size, value.data(), &count), 0);
    EXPECT_EQ(count, size);
    EXPECT_EQ(c->ops->FreeBlob(c, copy.data(), field), 0);
    return value;
  }
};

TEST_F(BlobWriteTest, Level3MemoIsCommittedWithTheRecord) {
  MakeLevel3();
  TableCursor* c = OpenOk("NOTES.DBF");
  Bytes record = Record(c, 2);
  ASSERT_EQ(Write(c, record, 2, kNote, "a memo of record two"), 0);
  EXPECT_EQ(FieldText(record, kNoteOffset), "         1") << "the closed BLOB leaves the new reference";
  EXPECT_EQ(FieldText(Record(c, 2), kNoteOffset), "         1");
  EXPECT_EQ(Read(c, Record(c, 2), kNote), "a memo of record two");
  ASSERT_EQ(Close(c), 0);
  c = OpenOk("NOTES.DBF");
  EXPECT_EQ(Read(c, Record(c, 2), kNote), "a memo of record two");
  EXPECT_EQ(FieldText(Record(c, 1), kNoteOffset), "          ");
  // A value holding 0x1A cannot be stored at level 3: the record keeps its old value.
  record = Record(c, 2);
  EXPECT_EQ(Write(c, record, 2, kNote, std::string("cut\x1Ahere")), ErrIncompatibleForm);
  EXPECT_EQ(Read(c, Record(c, 2), kNote), "a memo of record two");
}

// While the BLOB stays open, the caller's record keeps its marker across the write; a second
// write without edits stores the same reference.
TEST_F(BlobWriteTest, TheBlobStaysOpenAcrossWrites) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 1);
  ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kNote, 0), 0);
  const std::string marker = FieldText(record, kNoteOffset);
  ASSERT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, 5, "first"), 0);
  uint32_t size = 0;
  ASSERT_EQ(c->ops->GetBlobSize(c, record.data(), kNote, &size), 0);
  EXPECT_EQ(size, 5u) << "the edit shows before the commit";
  EXPECT_EQ(FieldText(Record(c, 1), kNoteOffset), "          ") << "nothing is stored before the record";
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  EXPECT_EQ(FieldText(record, kNoteOffset), marker);
  const std::string stored = FieldText(Record(c, 1), kNoteOffset);
  EXPECT_EQ(stored, "         1");
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  EXPECT_EQ(FieldText(Record(c, 1), kNoteOffset), stored);
  // Appending to the open value and writing again moves it; the old blocks are given back.
  ASSERT_EQ(c->ops->PutBlob(c, record.data(), kNote, 5, 1000, std::string(1000, '+').data()), 0);
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  EXPECT_EQ(FieldText(Record(c, 1), kNoteOffset), "         2");
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Read(c, Record(c, 1), kNote), "first" + std::string(1000, '+'));
  ASSERT_EQ(c->file->unshared, 0) << "the memo file of a shared table writes its free list at once";
  EXPECT_EQ(memotest::FreeRuns(ReadFile("DOCS.DBT"), 512),
            (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {4, 0}}));
}

// OLE and binary values hold any bytes, NUL and 0x1A among them.
TEST_F(BlobWriteTest, OleAndBinaryValuesKeepEveryByte) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  const std::string picture = AllBytes(70000, 5), raw = AllBytes(513, 6);
  Bytes record = Record(c, 3);
  ASSERT_EQ(Write(c, record, 3, kPicture, picture), 0);
  ASSERT_EQ(Write(c, record, 3, kRaw, raw), 0);
  ASSERT_EQ(Close(c), 0);
  c = OpenOk("DOCS.DBF");
  record = Record(c, 3);
  EXPECT_EQ(Read(c, record, kPicture), picture);
  EXPECT_EQ(Read(c, record, kRaw), raw);
  EXPECT_EQ(FieldText(record, kNoteOffset), "          ");
}

// A memo field without an open BLOB keeps its stored reference, whatever the caller's record
// holds there.
TEST_F(BlobWriteTest, AReferenceCannotBeWrittenDirectly) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 1);
  ASSERT_EQ(Write(c, record, 1, kNote, "kept"), 0);
  record = Record(c, 1);
  std::memcpy(record.data() + kNoteOffset, "        99", 10);
  std::memcpy(record.data() + 1, "NEW NAME  ", 10);
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  const Bytes stored = Record(c, 1);
  EXPECT_EQ(FieldText(stored, 1), "NEW NAME  ");
  EXPECT_EQ(FieldText(stored, kNoteOffset), "         1");
  EXPECT_EQ(Read(c, stored, kNote), "kept");
}

// A BLOB whose field was changed in the table through another path since it was opened is not
// committed over that change.
TEST_F(BlobWriteTest, AReferenceChangedElsewhereIsNotOverwritten) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes first = Record(c, 1), second = Record(c, 1);
  ASSERT_EQ(c->ops->OpenBlob(c, first.data(), kNote, 0), 0);
  ASSERT_EQ(c->ops->PutBlob(c, first.data(), kNote, 0, 5, "stale"), 0);
  ASSERT_EQ(Write(c, second, 1, kNote, "newer"), 0);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, first.data(), 0, 0), ErrBlobReferenceChanged);
  EXPECT_EQ(Read(c, Record(c, 1), kNote), "newer");
  ASSERT_EQ(c->ops->FreeBlob(c, first.data(), kNote), 0);
}

// A memo write that fails half-way fails the record write: the record keeps its old value.
// Once the file takes writes again, the same edit is committed.
TEST_F(BlobWriteTest, AFailedMemoWriteLeavesTheRecord) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 2);
  ASSERT_EQ(Write(c, record, 2, kNote, AllBytes(3000, 1)), 0);
  record = Record(c, 2);
  ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kNote, 0), 0);
  ASSERT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, 5000, AllBytes(5000, 2).data()), 0);
  host::FailWritesAfter("docs.dbt", 1000);
  EXPECT_EQ(c->ops->ModifyRecord(c, 2, record.data(), 0, 0), ErrWriteFailed);
  host::ClearWriteFailure();
  EXPECT_EQ(Read(c, Record(c, 2), kNote), AllBytes(3000, 1));
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, record.data(), 0, 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Read(c, Record(c, 2), kNote), AllBytes(5000, 2));
  ASSERT_EQ(Close(c), 0);
  c = OpenOk("DOCS.DBF");
  EXPECT_EQ(Read(c, Record(c, 2), kNote), AllBytes(5000, 2));
}

// The record write itself fails after the value was written: the old value stays stored and is
// not freed, and a retry stores the value already written instead of losing the edit.
TEST_F(BlobWriteTest, AFailedRecordWriteKeepsTheOldValue) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  ASSERT_EQ(c->file->unshared, 0) << "a shared table writes each record through";
  Bytes record = Record(c, 1);
  ASSERT_EQ(Write(c, record, 1, kNote, std::string("old value")), 0);
  record = Record(c, 1);
  ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kNote, 0), 0);
  ASSERT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, 4, "new!"), 0);
  host::FailWritesAfter("docs.dbf", 0);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), ErrWriteFailed);
  host::ClearWriteFailure();
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  Close(c);
  c = OpenOk("DOCS.DBF");
  record = Record(c, 1);
  EXPECT_EQ(FieldText(record, kNoteOffset), "         1");
  EXPECT_EQ(Read(c, record, kNote), std::string("old value")) << "the old value's blocks were not given back";
}

// FPT: a value that still fits keeps its blocks and is not freed; a longer one moves.
TEST_F(BlobWriteTest, FptValuesInPlaceAndMoved) {
  for (const char* name : {"FOXP.DBF", "FOXP.FPT"})
    std::filesystem::copy_file(testenv::FixturesDir() + "/peer/" + name, Path(name));
  TableCursor* c = OpenOk("FOXP.DBF");
  constexpr uint16_t kFoxNote = 6;
  constexpr uint16_t kFoxNoteOffset = 39;
  Bytes record = Record(c, 1);
  const std::string before = FieldText(record, kFoxNoteOffset);
  ASSERT_EQ(Write(c, record, 1, kFoxNote, "short"), 0);
  EXPECT_EQ(FieldText(Record(c, 1), kFoxNoteOffset), before);
  record = Record(c, 1);
  ASSERT_EQ(Write(c, record, 1, kFoxNote, std::string(400, 'L')), 0);
  EXPECT_NE(FieldText(Record(c, 1), kFoxNoteOffset), before);
  EXPECT_EQ(Read(c, Record(c, 1), kFoxNote), std::string(400, 'L'));
  EXPECT_EQ(Read(c, Record(c, 3), kFoxNote), "line one\r\nline two, \"quoted\"");
}

// The writers need the modify and read rights and full rights on the field.
TEST_F(BlobWriteTest, RightsOfAProtectedTablesUser) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 1);
  ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kNote, 0), 0);
  RightsBlock rights{1, 0, 1, 1};
  c->translation.rights = &rights;
  EXPECT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, 1, "x"), ErrNoTableRight);
  EXPECT_EQ(c->ops->TruncateBlob(c, record.data(), kNote, 0), ErrNoTableRight);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), ErrNoTableRight);
  rights.modify = 1;
  FieldDesc* desc = const_cast<FieldDesc*>(&c->layout.physical[kNote - 1]);
  desc->rights = kFieldRightReadOnly;
  EXPECT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, 1, "x"), ErrNoFieldRight);
  uint32_t size = 9;
  EXPECT_EQ(c->ops->GetBlobSize(c, record.data(), kNote, &size), 0);
  desc->rights = kFieldRightFull;
  c->translation.rights = nullptr;
  EXPECT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
}

// The steps a new record takes (no record stored before it): the open BLOB's value is written,
// its field gets the new reference, every other BLOB field blanks, and nothing is freed.
TEST_F(BlobWriteTest, ANewRecordCommitsItsBlobs) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 1);
  ASSERT_EQ(Write(c, record, 1, kNote, "stored note"), 0);
  record = Record(c, 1);
  std::memcpy(record.data() + kPictureOffset, "         1", 10);  // written directly: not taken
  ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kRaw, 0), 0);
  ASSERT_EQ(c->ops->PutBlob(c, record.data(), kRaw, 0, 9, "new bytes"), 0);
  Bytes target(record.size(), 'x');
  ASSERT_EQ(CheckRecordBlobs(c, record.data(), nullptr), 0);
  EXPECT_EQ(c->fieldsWithMarkers, 1);
  ASSERT_EQ(CommitRecordBlobs(c, record.data(), nullptr), 0);
  PlaceRecordBlobs(c, record.data(), nullptr, target.data());
  ASSERT_EQ(FinishRecordBlobs(c, nullptr, true), 0);
  EXPECT_EQ(c->fieldsWithMarkers, 0);
  EXPECT_EQ(FieldText(target, kNoteOffset), "          ");
  EXPECT_EQ(FieldText(target, kPictureOffset), "          ");
  const std::string ref = FieldText(target, kPictureOffset + 10);
  EXPECT_EQ(ref, "         2");
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kRaw), 0);
  EXPECT_EQ(FieldText(record, kPictureOffset + 10), ref) << "the slot took the stored reference";
  std::string back;
  ASSERT_EQ(memotest::ReadValue(c->file->memo, ref, &back), 0);
  EXPECT_EQ(back, "new bytes");
  EXPECT_EQ(Read(c, Record(c, 1), kNote), "stored note");
}

TEST_F(BlobWriteTest, RecordNumbersOutsideTheTable) {
  MakeLevel5();
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record = Record(c, 1);
  EXPECT_EQ(c->ops->ModifyRecord(c, 4, record.data(), 0, 0), ErrEndOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
  EXPECT_EQ(c->ops->ModifyRecord(c, 0x80000000u, record.data(), 0, 0), ErrBeginOfTable);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
  EXPECT_EQ(c->ops->ModifyRecord(c, 0, record.data(), 0, 0), ErrBeginOfTable);
  record[0] = '*';
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, record.data(), 0, 0), 0);
  EXPECT_EQ(c->currentRecNo, 2u);
  EXPECT_EQ(c->ops->ModifyRecord(c, 2, record.data(), 0, 0), ErrRecordDeleted);
}

}  // namespace
}  // namespace cursor_blob_write_test
