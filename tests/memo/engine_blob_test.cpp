// The engine's BLOB object over a memo file: edits kept until the commit, the commit writing the
// whole value as a new one, and what a commit answers when nothing was edited.
#include "abi/engine_blob.h"

#include <gtest/gtest.h>

#include "memo_test_files.h"
#include "services.h"
#include "test_env.h"

namespace memotest {
namespace {

// Runs a BLOB object directly over a level-4 memo file, with the tests standing in for the record
// that holds the reference. SetUp stores one value and keeps its reference, Open attaches blob_ to
// a reference, and edits stay in the object until Commit. Commit is told which reference the
// record holds now, and answers with a reference to store and a flag saying whether the record
// must take it. File sizes taken around a commit show whether anything was written.
class EngineBlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateDbt4File(dir_.File("T.DBT").c_str(), "T", 512, 0), 0);
    ASSERT_EQ(OpenDbt4Memo(dir_.File("T.DBT").c_str(), 0, 1, 0, nullptr, &memo_), 0);
    ASSERT_EQ(WriteValue(memo_, "stored value", "", &stored_), 0);
  }
  // The BLOB works on the memo file, so it is closed first. The null checks matter because a
  // failed ASSERT in SetUp still leads here.
  void TearDown() override {
    if (blob_) {
      EXPECT_EQ(blob_->ops->BlobClose(blob_), 0);
    }
    if (memo_) memo_->ops->CloseMemo(memo_);
  }
  // An empty reference is passed as null and stands for a blank field. Call it once per test,
  // since TearDown closes only the last blob_.
  void Open(const std::string& reference) {
    void* object = nullptr;
    ASSERT_EQ(host::EngineOpenBlob(nullptr, memo_, 8, 512, 0, reference.empty() ? nullptr : reference.c_str(), 10, 12,
                                   &object),
              0);
    blob_ = static_cast<EngineBlob*>(object);
  }
  // Asks for 4 bytes more than the size, so the read must end as a partial read and its count must
  // be the true length: for 12 bytes it requests 16 and gets 12. This also works for an empty
  // value.
  std::string Contents() {
    uint32_t size = 0;
    EXPECT_EQ(blob_->ops->BlobGetSize(blob_, &size), 0);
    std::string value(size + 4, '\0');
    uint32_t count = 0;
    EXPECT_EQ(blob_->ops->BlobRead(blob_, 0, size + 4, value.data(), &count), ErrBlobPartialRead);
    value.resize(count);
    return value;
  }
  // An empty old reference goes in as null, meaning no record is stored yet. The '?' fill keeps an
  // untouched buffer from passing for a reference or for blanks.
  Result Commit(const std::string& old, std::string* reference, uint16_t* changed) {
    reference->assign(10, '?');
    return blob_->ops->BlobCommit(blob_, old.empty() ? nullptr : reinterpret_cast<const uint8_t*>(old.data()),
                                  reinterpret_cast<uint8_t*>(reference->data()), 0, changed);
  }
  uint32_t FileSize() { return static_cast<uint32_t>(ReadFile(dir_.File("T.DBT")).size()); }

  testenv::TempDir dir_;
  MemoFile* memo_ = nullptr;
  EngineBlob* blob_ = nullptr;
  std::string stored_;
};

TEST_F(EngineBlobTest, EditsShowAtOnceAndReachTheFileAtTheCommit) {
  Open(stored_);
  EXPECT_EQ(Contents(), "stored value");
  ASSERT_EQ(blob_->ops->BlobWrite(blob_, 7, 5, "VALUE"), 0);
  // The value ends at 12, so writing at 14 leaves bytes 12 and 13 as a gap and makes the size 14 +
  // 3 = 17.
  ASSERT_EQ(blob_->ops->BlobWrite(blob_, 14, 3, "end"), 0);
  EXPECT_EQ(Contents(), std::string("stored VALUE\0\0end", 17)) << "a gap reads as NUL bytes";
  // Truncating cannot lengthen a value: 18 is one past the current size.
  EXPECT_EQ(blob_->ops->BlobTruncate(blob_, 18), ErrInvalidParameter);
  ASSERT_EQ(blob_->ops->BlobTruncate(blob_, 12), 0);
  const uint32_t before = FileSize();
  std::string back;
  // Reads through the memo file, not the BLOB, to show that the edits have not reached it.
  ASSERT_EQ(ReadValue(memo_, stored_, &back), 0);
  EXPECT_EQ(back, "stored value");
  std::string ref;
  uint16_t changed = 0;
  ASSERT_EQ(Commit(stored_, &ref, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_NE(ref, stored_);
  EXPECT_GT(FileSize(), before);
  ASSERT_EQ(ReadValue(memo_, ref, &back), 0);
  EXPECT_EQ(back, "stored VALUE");
  ASSERT_EQ(ReadValue(memo_, stored_, &back), 0);
  EXPECT_EQ(back, "stored value") << "the old value is the driver's to free";
  // The committed value is the base now: the record holds it, nothing changed since.
  std::string again;
  ASSERT_EQ(Commit(ref, &again, &changed), 0);
  EXPECT_EQ(changed, 0);
}

TEST_F(EngineBlobTest, NothingEditedNothingWritten) {
  Open(stored_);
  const uint32_t before = FileSize();
  std::string ref;
  // Starts at 7 so that a commit which never sets the flag is noticed.
  uint16_t changed = 7;
  ASSERT_EQ(Commit(stored_, &ref, &changed), 0);
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(Commit("", &ref, &changed), 0);
  EXPECT_EQ(changed, 0) << "a new record gets no value it did not edit";
  EXPECT_EQ(FileSize(), before);
}

// The record write after a commit failed, so the record still holds the old reference: the
// next commit hands out the value already written instead of losing the edit, and writes
// nothing more.
TEST_F(EngineBlobTest, AValueTheRecordNeverHeldIsHandedOutAgain) {
  Open(stored_);
  // Without the truncate, writing 3 bytes would only replace the start and give "newred value".
  ASSERT_EQ(blob_->ops->BlobTruncate(blob_, 0), 0);
  ASSERT_EQ(blob_->ops->BlobWrite(blob_, 0, 3, "new"), 0);
  std::string first, second, third;
  uint16_t changed = 0;
  ASSERT_EQ(Commit(stored_, &first, &changed), 0);
  ASSERT_EQ(changed, 1);
  const uint32_t written = FileSize();
  ASSERT_EQ(Commit(stored_, &second, &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(second, first);
  EXPECT_EQ(FileSize(), written);
  // Passing the first reference tells the BLOB that the record took the value, which ends the
  // offer to hand it out again.
  ASSERT_EQ(Commit(first, &third, &changed), 0);
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(Commit(stored_, &third, &changed), 0);
  EXPECT_EQ(changed, 0) << "once the record held it, the value is no longer the record's to take";
}

TEST_F(EngineBlobTest, AnEmptiedValueCommitsAsBlanks) {
  Open(stored_);
  ASSERT_EQ(blob_->ops->BlobTruncate(blob_, 0), 0);
  EXPECT_EQ(Contents(), "");
  std::string ref;
  uint16_t changed = 0;
  ASSERT_EQ(Commit(stored_, &ref, &changed), 0);
  EXPECT_EQ(changed, 1);
  // The commit itself has to write the ten spaces, as the buffer held '?' before.
  EXPECT_EQ(ref, "          ");
}

TEST_F(EngineBlobTest, ANewValueOnABlankField) {
  Open("");
  EXPECT_EQ(Contents(), "");
  // With the 8-byte header this needs 196 blocks of 512 bytes, and its length does not fit in 16
  // bits.
  const std::string value = AllBytes(100000, 4);
  ASSERT_EQ(blob_->ops->BlobWrite(blob_, 0, static_cast<uint32_t>(value.size()), value.data()), 0);
  std::string ref, back;
  uint16_t changed = 0;
  // No old reference here either, but unlike an unedited BLOB this one has a value to hand out, so
  // the flag is 1.
  ASSERT_EQ(Commit("", &ref, &changed), 0);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(ReadValue(memo_, ref, &back), 0);
  EXPECT_EQ(back, value);
}

TEST_F(EngineBlobTest, TheHeaderRoomMustBeTheMemoFilesOwn) {
  void* object = nullptr;
  // Each call changes one argument from what Open passes: 0 for the 8-byte header room, then 9 for
  // the 10-byte reference width.
  EXPECT_EQ(host::EngineOpenBlob(nullptr, memo_, 0, 512, 0, nullptr, 10, 12, &object), ErrInvalidParameter);
  EXPECT_EQ(host::EngineOpenBlob(nullptr, memo_, 8, 512, 0, nullptr, 9, 12, &object), ErrInvalidParameter);
  // Neither refusal may leave an object behind, since nothing here would close it.
  EXPECT_EQ(object, nullptr);
}

}  // namespace
}  // namespace memotest
