// Adding an index and copying BLOBs from another cursor: what the adapter completes or checks
// before the table cursor does the work.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "abi/byte_order.h"
#include "abi/driver_object.h"
#include "abi/engine_database.h"
#include "abi/index_keys.h"
#include "adapter/adapter_open.h"
#include "drivers.h"
#include "fake_cursor.h"

namespace adaptertest {
namespace {

// Expands relative names into /db.
struct Database {
  // As the first member, base has the same address as the Database, so one can be handed over
  // where an EngineDatabase is expected.
  EngineDatabase base;
  static Result Expand(EngineDatabase*, const char* name, char* out) {
    std::string path = name[0] == '/' ? std::string(name) : "/db/" + std::string(name);
    // A path of exactly kMaxPath characters passes, so out must have room for kMaxPath + 1 bytes.
    if (path.size() > kMaxPath) return ErrInvalidFileName;
    std::strcpy(out, path.c_str());
    return 0;
  }
};

// Sets up two drivers with different type names, so tests can offer cursors of the adapter's own
// driver and of a foreign one. Adapters come from Make, share one table and one database, and are
// closed together in TearDown.
class IndexAndBlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_.ExpandName = Database::Expand;
    database_.base.ops = &ops_;
    std::strcpy(ours_.typeName, "VELLO");
    ours_.mdxBlockSize = 2048;
    std::strcpy(foreign_.typeName, "OTHERDRV");
    a_ = Make(&ours_);
  }
  void TearDown() override {
    for (CursorAdapter* a : made_) a->ops->Close(a);
    // The registration outlives a test, and one test registers a driver that is a local variable.
    // Removing it keeps later tests from reaching a destroyed object.
    host::RegisterDriver("VELLO", nullptr);
  }
  CursorAdapter* Make(DriverObject* driver) {
    CursorAdapter* a = NewAdapterOver(NewFakeCursor(&table_));
    a->driver = driver;
    a->database = &database_;
    made_.push_back(a);
    return a;
  }
  static std::string PathOf(const std::vector<uint8_t>& desc) {
    // The description begins with the index path as a zero-terminated string, so the start of the
    // bytes reads as the path.
    return std::string(reinterpret_cast<const char*>(desc.data()));
  }
  FakeState& S(CursorAdapter* a) { return StateOf(a->tableCursor); }

  EngineDatabaseOps ops_{};
  Database database_{};
  DriverObject ours_{};
  DriverObject foreign_{};
  FakeTable table_;
  CursorAdapter* a_ = nullptr;
  std::vector<CursorAdapter*> made_;
  uint8_t desc_[kIndexDescSize] = {};
};

TEST_F(IndexAndBlobTest, AMaintainedIndexLivesBesideTheTable) {
  std::strcpy(reinterpret_cast<char*>(desc_), "IGNORED.NDX");
  // With this flag set the given name is ignored. The path comes from the table's own,
  // /data/CUST.DBF becoming /data/CUST.MDX, while a block size that was given is kept.
  StoreLe16(desc_ + kIndexDescMaintained, 1);
  StoreLe16(desc_ + kIndexDescBlockSize, 512);
  ASSERT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, nullptr, 0), 0);
  EXPECT_EQ(PathOf(S(a_).addedDesc), "/data/CUST.MDX");
  EXPECT_EQ(LoadLe16(S(a_).addedDesc.data() + kIndexDescBlockSize), 512);
  // The caller's description is left as it was.
  EXPECT_STREQ(reinterpret_cast<char*>(desc_), "IGNORED.NDX");
}

TEST_F(IndexAndBlobTest, AnotherIndexIsExpandedAndGetsTheConfiguredBlockSize) {
  std::strcpy(reinterpret_cast<char*>(desc_), "BYNAME.NDX");
  ASSERT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, nullptr, 0), 0);
  EXPECT_EQ(PathOf(S(a_).addedDesc), "/db/BYNAME.NDX");
  // The description left the block size at zero, so it is filled in from the adapter's driver.
  EXPECT_EQ(LoadLe16(S(a_).addedDesc.data() + kIndexDescBlockSize), 2048);
  DriverObject started{};
  started.mdxBlockSize = 8192;
  // A driver registered under the same type name takes precedence over the adapter's own: 8192 now
  // replaces 2048.
  host::RegisterDriver("VELLO", &started);
  ASSERT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, nullptr, 0), 0);
  EXPECT_EQ(LoadLe16(S(a_).addedDesc.data() + kIndexDescBlockSize), 8192);
}

TEST_F(IndexAndBlobTest, AnIndexPathTheDescriptionCannotHoldIsRefused) {
  // With /db/ in front the 126 characters become 130.
  const std::string name(126, 'N');  // fits the field, not once expanded
  std::strcpy(reinterpret_cast<char*>(desc_), name.c_str());
  EXPECT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, nullptr, 0), ErrInvalidFileName);
  // Nothing was recorded, so the refusal came before the table cursor was asked to do anything.
  EXPECT_TRUE(S(a_).addedDesc.empty());
  // A maintained index takes its path from the table, so here a table path of 140 characters
  // causes the refusal.
  table_.path = "/" + std::string(130, 'D') + "/CUST.DBF";
  StoreLe16(desc_ + kIndexDescMaintained, 1);
  EXPECT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, nullptr, 0), ErrInvalidFileName);
  EXPECT_EQ(a_->ops->AddIndex(a_, 1, 0, nullptr, nullptr, nullptr, 0), ErrInvalidParameter);
}

TEST_F(IndexAndBlobTest, OnlyASourceOfThisDriverLendsItsTableCursor) {
  std::strcpy(reinterpret_cast<char*>(desc_), "X.NDX");
  CursorAdapter* mine = Make(&ours_);
  CursorAdapter* theirs = Make(&foreign_);
  ASSERT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, mine, 0), 0);
  EXPECT_EQ(S(a_).addSource, mine->tableCursor);
  ASSERT_EQ(a_->ops->AddIndex(a_, 1, 0, desc_, nullptr, theirs, 0), 0);
  // A foreign source is not an error. The index is still added, but the table cursor is given no
  // source, because the foreign adapter's table cursor is not one this driver can use.
  EXPECT_EQ(S(a_).addSource, nullptr);
}

TEST_F(IndexAndBlobTest, BlobsAreCopiedFromTheRootOfThisDriversCursors) {
  CursorAdapter* derived = Make(&ours_);
  CursorAdapter* root = Make(&ours_);
  // A cursor with a baseCursor stands on another one, and the copy must read from that one's table
  // cursor instead of its own.
  derived->baseCursor = root;
  EXPECT_EQ(a_->ops->CopyBlobsFrom(a_, derived), 0);
  EXPECT_EQ(S(a_).blobSource, root->tableCursor);
  EXPECT_EQ(a_->ops->CopyBlobsFrom(a_, nullptr), ErrInvalidParameter);
}

TEST_F(IndexAndBlobTest, AForeignCursorHasNoBlobsToGive) {
  CursorAdapter* theirs = Make(&foreign_);
  // The target has no BLOB fields yet, so there is nothing to copy and the call succeeds without
  // touching the foreign cursor.
  EXPECT_EQ(a_->ops->CopyBlobsFrom(a_, theirs), 0);
  // The fake returns this as its first BLOB field. With something to copy, the same foreign source
  // becomes an error.
  S(a_).hasBlobFields = 1;
  EXPECT_EQ(a_->ops->CopyBlobsFrom(a_, theirs), ErrInvalidParameter);
  EXPECT_EQ(S(a_).blobCopies, 0);
}

TEST_F(IndexAndBlobTest, IndexNamesAreExpandedByTheDatabase) {
  uint16_t position = 0;
  EXPECT_EQ(a_->ops->OpenIndexByName(a_, "A.NDX", 0), 0);
  EXPECT_EQ(S(a_).lastIndexPath, "/db/A.NDX");
  EXPECT_EQ(a_->ops->CloseIndexByName(a_, "/abs/B.NDX", 0), 0);
  EXPECT_EQ(S(a_).lastIndexPath, "/abs/B.NDX");
  EXPECT_EQ(a_->ops->GetOrderPosition(a_, "C.NDX", nullptr, 0, &position), 0);
  EXPECT_EQ(S(a_).lastIndexPath, "/db/C.NDX");
  EXPECT_EQ(position, 3);
  // A name the database cannot expand: its failure, or for the position the bad-name code.
  const std::string tooLong(kMaxPath, 'I');
  EXPECT_EQ(a_->ops->OpenIndexByName(a_, tooLong.c_str(), 0), ErrInvalidFileName);
  EXPECT_EQ(a_->ops->CloseIndexByName(a_, tooLong.c_str(), 0), ErrInvalidFileName);
  EXPECT_EQ(a_->ops->GetOrderPosition(a_, tooLong.c_str(), nullptr, 0, &position), ErrBadIndexName);
  // Only the three calls with good names reached the table cursor. The failed ones stopped at the
  // expansion.
  EXPECT_EQ(S(a_).indexCalls, (std::vector<std::string>{"open", "close", "position"}));
}

TEST_F(IndexAndBlobTest, SwitchingToNoOrderKeepsTheRecordOrStartsOver) {
  table_.recordCount = 10;
  for (uint16_t keep : {1, 0}) {
    S(a_).recNo = 4;
    // A backward move makes the adapter allocate its scratch record, so the null check after the
    // switch has something to show.
    int16_t backward = 1, forward = 0;
    ASSERT_EQ(a_->ops->MoveCheck(a_, &backward, &forward), 0);
    ASSERT_NE(a_->scratchRecord, nullptr);
    CursorAdapter* out = nullptr;
    EXPECT_EQ(a_->ops->SwitchOrder(a_, "", nullptr, 0, keep, &out), 0);
    EXPECT_EQ(out, a_);
    EXPECT_EQ(a_->activeOrder, nullptr);
    // With keep set the cursor stays on record 4. Without it the cursor goes back before the first
    // record.
    EXPECT_EQ(S(a_).recNo, keep ? 4u : kRecNoBeforeFirst);
    // The bookmark buffer belongs to the order it was made for.
    EXPECT_EQ(a_->scratchRecord, nullptr);
  }
  // Neither round searched for an order or opened an index.
  EXPECT_TRUE(S(a_).indexCalls.empty());
}

TEST_F(IndexAndBlobTest, KeepingThePositionNeedsACurrentRecord) {
  S(a_).recNo = kRecNoBeforeFirst;
  // Starts as a valid adapter, so the null check below shows that a failed switch clears the
  // result.
  CursorAdapter* out = a_;
  EXPECT_EQ(a_->ops->SwitchOrder(a_, nullptr, nullptr, 0, 1, &out), ErrNoCurrentRecord);
  EXPECT_EQ(out, nullptr);
}

TEST_F(IndexAndBlobTest, AnOrderNotYetOpenIsLookedForAgainAfterOpeningItsIndex) {
  CursorAdapter* out = a_;
  // An index that is already open does not count as a failure here. The adapter goes on to the
  // second search, and its result is what the caller gets.
  S(a_).openIndexResult = ErrIndexAlreadyOpen;
  EXPECT_EQ(a_->ops->SwitchOrder(a_, "NAMES.NDX", nullptr, 0, 0, &out), ErrIndexNotFound);
  EXPECT_EQ(S(a_).indexCalls, (std::vector<std::string>{"find", "open", "find"}));
  EXPECT_EQ(S(a_).lastIndexPath, "/db/NAMES.NDX");
  S(a_).indexCalls.clear();
  // Another failure of the open ends the switch at once: it is returned as it is, and no second
  // search follows.
  S(a_).openIndexResult = ErrIndexDamaged;
  EXPECT_EQ(a_->ops->SwitchOrder(a_, nullptr, "TAG", 0, 0, &out), ErrIndexDamaged);
  EXPECT_EQ(S(a_).indexCalls, (std::vector<std::string>{"find", "open"}));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(a_->activeOrder, nullptr);
}

TEST_F(IndexAndBlobTest, RegeneratingIndexesAlwaysRebuildsTheFilterBitmap) {
  uint16_t referred = 0;
  EXPECT_EQ(a_->ops->RegenerateIndexes(a_, &referred), 0);
  S(a_).regenerateResult = ErrIndexDamaged;
  EXPECT_EQ(a_->ops->RegenerateIndexes(a_, &referred), ErrIndexDamaged);
  // One rebuild in mode 1 for each call, the failed one included, and the caller still gets the
  // failure of the regeneration.
  EXPECT_EQ(S(a_).bitmapRebuilds, (std::vector<int16_t>{1, 1}));
}

}  // namespace
}  // namespace adaptertest
