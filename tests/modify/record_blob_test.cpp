// Memo values written with the records they belong to: a new record's open BLOBs give it its
// references, a changed value moves to new blocks when it outgrows its own and gives the old
// ones back, and a record written without an open BLOB keeps its references whatever the
// caller's bytes say.
#include <cstring>

#include "abi/byte_order.h"
#include "cursor_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"

namespace cursortest {
namespace {

constexpr uint16_t kNote = 2;
constexpr uint16_t kNoteOffset = 1 + 10;
constexpr uint16_t kBlock = 512;

class RecordBlobTest : public CursorTest {
 protected:
  // NAME C(10), NOTE M at level 5 with an empty level-4 DBT of 512-byte blocks.
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("DOCS.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, 0, 0, 5);
    ASSERT_EQ(CreateDbt4File(Path("DOCS.DBT").c_str(), "DOCS", kBlock, 0), 0);
  }
  Bytes Record(TableCursor* c, uint32_t n) {
    Bytes record(c->file->recordLength, 0);
    EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record.data(), nullptr), 0);
    return record;
  }
  static uint32_t Reference(const Bytes& record) {
    std::string text(reinterpret_cast<const char*>(record.data()) + kNoteOffset, 10);
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  }
  // Opens a BLOB on the note of record, replacing its value.
  void Edit(TableCursor* c, Bytes& record, const std::string& value) {
    ASSERT_EQ(c->ops->OpenBlob(c, record.data(), kNote, 0), 0);
    ASSERT_EQ(c->ops->TruncateBlob(c, record.data(), kNote, 0), 0);
    if (!value.empty()) {
      ASSERT_EQ(c->ops->PutBlob(c, record.data(), kNote, 0, static_cast<uint32_t>(value.size()), value.data()), 0);
    }
  }
  std::string Read(TableCursor* c, const Bytes& record) { return BlobValueOf(c, record, kNote); }
  // The level-4 header's first free block.
  uint32_t FirstFree() { return LoadLe32(ReadFile("DOCS.DBT").data()); }
  size_t MemoBlocks() { return ReadFile("DOCS.DBT").size() / kBlock; }
};

TEST_F(RecordBlobTest, ANewRecordStoresTheReferencesOfItsOpenBlobs) {
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record(c->file->recordLength, 0);
  ASSERT_EQ(c->ops->InitRecord(c, record.data()), 0);
  std::memcpy(record.data() + 1, "FIRST     ", 10);
  Edit(c, record, "the first note");
  const Bytes marker = record;
  ASSERT_EQ(c->ops->InsertRecord(c, 0, record.data(), 0), 0);
  EXPECT_EQ(record, marker) << "the BLOB stays open: the caller's record keeps its marker";
  EXPECT_EQ(Reference(Record(c, 1)), 1u);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Reference(record), 1u) << "closing leaves the stored reference";
  EXPECT_EQ(Read(c, Record(c, 1)), "the first note");

  // Bytes in a memo field are never taken for a reference: a new record without an open BLOB
  // stores blanks there, a change keeps the stored reference.
  Bytes forged(c->file->recordLength, ' ');
  std::memcpy(forged.data() + kNoteOffset, "         1", 10);
  ASSERT_EQ(c->ops->InsertRecord(c, 0, forged.data(), 0), 0);
  EXPECT_EQ(Reference(Record(c, 2)), 0u);
  std::memcpy(forged.data() + kNoteOffset, "        99", 10);
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, forged.data(), 0, 0), 0);
  EXPECT_EQ(Reference(Record(c, 1)), 1u);
  EXPECT_EQ(Read(c, Record(c, 1)), "the first note");
}

TEST_F(RecordBlobTest, AValueGrowsPastItsBlockAndShrinksBackIntoFreedOnes) {
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record(c->file->recordLength, ' ');
  Edit(c, record, std::string(100, 'a'));
  ASSERT_EQ(c->ops->InsertRecord(c, 0, record.data(), 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Reference(Record(c, 1)), 1u);
  EXPECT_EQ(MemoBlocks(), 2u);

  // 2000 bytes take four blocks: the value moves to the end, its old block is freed.
  const std::string big(2000, 'b');
  record = Record(c, 1);
  Edit(c, record, big);
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Reference(Record(c, 1)), 2u);
  EXPECT_EQ(Read(c, Record(c, 1)), big);
  ASSERT_EQ(c->ops->FlushTable(c, 1), 0);
  EXPECT_EQ(MemoBlocks(), 6u);
  EXPECT_EQ(FirstFree(), 1u) << "block 1 heads the free list";

  // Shrunk to 50 bytes the value fits the freed block; its four blocks become free.
  record = Record(c, 1);
  Edit(c, record, std::string(50, 'c'));
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Reference(Record(c, 1)), 1u);
  EXPECT_EQ(Read(c, Record(c, 1)), std::string(50, 'c'));
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(MemoBlocks(), 6u) << "the file does not grow";
  EXPECT_EQ(FirstFree(), 2u) << "the big value's blocks are free";
  c = OpenOk("DOCS.DBF");
  EXPECT_EQ(Read(c, Record(c, 1)), std::string(50, 'c'));
}

TEST_F(RecordBlobTest, AnEmptyValueLeavesTheFieldBlankAndFreesTheOldOne) {
  TableCursor* c = OpenOk("DOCS.DBF");
  Bytes record(c->file->recordLength, ' ');
  Edit(c, record, "soon gone");
  ASSERT_EQ(c->ops->InsertRecord(c, 0, record.data(), 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  record = Record(c, 1);
  Edit(c, record, "");
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, record.data(), 0, 0), 0);
  ASSERT_EQ(c->ops->FreeBlob(c, record.data(), kNote), 0);
  EXPECT_EQ(Reference(Record(c, 1)), 0u);
  EXPECT_EQ(Read(c, Record(c, 1)), "");
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(FirstFree(), 1u);
}

}  // namespace
}  // namespace cursortest
