// Memo values read through a cursor's BLOB slots, on the level-3 table the peers wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cursor_fixture.h"
#include "storage/memo/memo_file.h"

namespace {

using cursortest::Bytes;

constexpr uint16_t kNote = 6;  // NAME, QTY, PRICE, OK, DAY, NOTE
constexpr uint16_t kName = 1;
constexpr uint16_t kNoteOffset = 49 - 10;

class CursorBlobTest : public cursortest::CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    for (const char* name : {"MEMO3.DBF", "MEMO3.DBT"})
      std::filesystem::copy_file(testenv::FixturesDir() + "/peer/" + name, Path(name));
    c_ = OpenOk("MEMO3.DBF");
    ASSERT_TRUE(c_);
    uint16_t size = 0;
    ASSERT_EQ(c_->ops->GetRecordSize(c_, &size), 0);
    record_.assign(size, 0);
    ASSERT_EQ(c_->ops->GetNextRecord(c_, 0, record_.data(), nullptr), 0);
  }

  std::string Field(const Bytes& record) const {
    return std::string(reinterpret_cast<const char*>(record.data()) + kNoteOffset, 10);
  }

  // The whole value of the open BLOB in pieces of `piece` bytes, ending at the partial read.
  std::string ReadAll(Bytes& record, uint32_t piece) {
    std::string value;
    for (;;) {
      std::string part(piece, '\0');
      uint32_t count = 0;
      Result r =
          c_->ops->GetBlob(c_, record.data(), kNote, static_cast<uint32_t>(value.size()), piece, part.data(), &count);
      value.append(part, 0, count);
      if (r == ErrBlobPartialRead) return value;
      EXPECT_EQ(r, 0);
      EXPECT_EQ(count, piece);
      if (r) return value;
    }
  }

  TableCursor* c_ = nullptr;
  Bytes record_;
};

TEST_F(CursorBlobTest, ReadsTheValueAndPutsTheReferenceBack) {
  ASSERT_EQ(Field(record_), "         1");
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  EXPECT_EQ(record_[kNoteOffset], '!');
  EXPECT_EQ(c_->openBlobCount, 1);
  uint32_t size = 0;
  ASSERT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), 0);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(ReadAll(record_, 4), "first alpha");
  EXPECT_EQ(ReadAll(record_, 1024), "first alpha");
  ASSERT_EQ(c_->ops->FreeBlob(c_, record_.data(), kNote), 0);
  EXPECT_EQ(Field(record_), "         1");
  EXPECT_EQ(c_->openBlobCount, 0);
}

TEST_F(CursorBlobTest, NegativeNumberNamesTheTableField) {
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), static_cast<uint16_t>(-kNote), 1), 0);
  uint32_t size = 0;
  EXPECT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), 0);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(c_->ops->FreeBlob(c_, record_.data(), static_cast<uint16_t>(-kNote)), 0);
}

TEST_F(CursorBlobTest, FieldsAndStatesThatCannotBeUsed) {
  uint32_t size = 0, count = 0;
  char buffer[8];
  EXPECT_EQ(c_->ops->OpenBlob(c_, record_.data(), 0, 1), ErrInvalidType);
  EXPECT_EQ(c_->ops->OpenBlob(c_, record_.data(), 7, 1), ErrInvalidType);
  EXPECT_EQ(c_->ops->OpenBlob(c_, record_.data(), kName, 1), ErrNotBlobField);
  EXPECT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), ErrBlobNotOpen);
  EXPECT_EQ(c_->ops->GetBlob(c_, record_.data(), kNote, 0, 8, buffer, &count), ErrBlobNotOpen);
  EXPECT_EQ(c_->ops->FreeBlob(c_, record_.data(), kNote), ErrBlobNotOpen);
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  EXPECT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), ErrBlobAlreadyOpen);
  EXPECT_EQ(c_->openBlobCount, 1);
}

// A marker copied out of a record stops counting once its BLOB is closed, even when a later
// BLOB takes the same slot.
TEST_F(CursorBlobTest, StaleMarkerNamesNoBlob) {
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  Bytes copy = record_;
  ASSERT_EQ(c_->ops->FreeBlob(c_, record_.data(), kNote), 0);
  uint32_t size = 0;
  EXPECT_EQ(c_->ops->GetBlobSize(c_, copy.data(), kNote, &size), ErrBlobNotOpen);
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  EXPECT_EQ(c_->ops->GetBlobSize(c_, copy.data(), kNote, &size), ErrBlobNotOpen);
  EXPECT_EQ(c_->ops->FreeBlob(c_, copy.data(), kNote), ErrBlobNotOpen);
  EXPECT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), 0);
}

// One BLOB field gives two slots; a third open fails and leaves nothing open behind it.
TEST_F(CursorBlobTest, SlotsRunOutAndComeBack) {
  Bytes a = record_, b = record_, d = record_;
  ASSERT_EQ(c_->ops->OpenBlob(c_, a.data(), kNote, 1), 0);
  ASSERT_EQ(c_->ops->OpenBlob(c_, b.data(), kNote, 1), 0);
  EXPECT_EQ(c_->ops->OpenBlob(c_, d.data(), kNote, 1), ErrTooManyBlobs);
  EXPECT_EQ(Field(d), "         1");
  EXPECT_EQ(c_->openBlobCount, 2);
  EXPECT_EQ(c_->ops->CloseAllBlobs(c_), 0);
  EXPECT_EQ(c_->openBlobCount, 0);
  uint32_t size = 0;
  EXPECT_EQ(c_->ops->GetBlobSize(c_, a.data(), kNote, &size), ErrBlobNotOpen);
  EXPECT_EQ(c_->ops->OpenBlob(c_, d.data(), kNote, 1), 0);
}

TEST_F(CursorBlobTest, FieldZeroFreesEveryBlobOfTheRecord) {
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  EXPECT_EQ(c_->ops->FreeBlob(c_, record_.data(), 0), 0);
  EXPECT_EQ(Field(record_), "         1");
  EXPECT_EQ(c_->openBlobCount, 0);
}

TEST_F(CursorBlobTest, BlankReferenceIsAnEmptyValue) {
  std::memset(record_.data() + kNoteOffset, ' ', 10);
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  uint32_t size = 7;
  EXPECT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ReadAll(record_, 16), "");
  EXPECT_EQ(c_->ops->FreeBlob(c_, record_.data(), kNote), 0);
}

// A reference past the memo file's end, or one that is no block number, opens, and then answers
// that the memo file is damaged: it is never an empty value.
TEST_F(CursorBlobTest, ReferenceToNoValueTheFileHoldsIsCorrupt) {
  for (const char* text : {"      9999", "9999999999", "        -1", "\x01\x02\x7f\xff      ", "   1 2    "}) {
    std::memcpy(record_.data() + kNoteOffset, text, 10);
    ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0) << text;
    uint32_t size = 7, count = 7;
    char buffer[8];
    EXPECT_EQ(c_->ops->GetBlobSize(c_, record_.data(), kNote, &size), ErrMemoCorrupt) << text;
    EXPECT_EQ(c_->ops->GetBlob(c_, record_.data(), kNote, 0, 8, buffer, &count), ErrMemoCorrupt) << text;
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(c_->ops->FreeBlob(c_, record_.data(), kNote), 0);
    EXPECT_EQ(Field(record_), text);
  }
}

// Closing the cursor closes the BLOBs left open.
TEST_F(CursorBlobTest, CloseLeavesNothingOpen) {
  ASSERT_EQ(c_->ops->OpenBlob(c_, record_.data(), kNote, 1), 0);
  EXPECT_EQ(Close(c_), 0);
}

}  // namespace
