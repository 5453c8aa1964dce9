// The reread and the change stamp: the application hears once of every change made elsewhere,
// and never of a change made through its own cursor.
#include <gtest/gtest.h>

#include <vector>

#include "adapter/adapter_open.h"
#include "callbacks.h"
#include "fake_cursor.h"

namespace adaptertest {
namespace {

// Checks when an adapter tells the application that its table has changed. Two adapters stand on
// separate cursors of one FakeTable, sharing its changeCounter while each keeps its own
// changeStamp. A Reread that finds the two different sends the notice, which Listen records in
// Heard, and brings the stamp up to the counter. Tests make a change through the other adapter or
// raise the counter by hand, and set changeResult or rereadResult on the fake to make calls fail.
struct Heard {
  std::vector<uint16_t> kinds;
  std::vector<uint32_t> handles;
  uint16_t answerToTableChanged = 0;
};

class RereadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers belong to no fixture object, so those of an earlier test are dropped first.
    host::ClearCallbackHandlers();
    for (uint16_t kind : {kCallbackTableChanged, kCallbackTableChangedAgain})
      host::SetCallbackHandler(kind, Listen, &heard_);
    here_ = NewAdapterOver(NewFakeCursor(&table_));
    elsewhere_ = NewAdapterOver(NewFakeCursor(&table_));
  }
  void TearDown() override {
    here_->ops->Close(here_);
    elsewhere_->ops->Close(elsewhere_);
    // The handlers point at heard_, which goes away with the fixture.
    host::ClearCallbackHandlers();
  }

  // Kind 5, the first notice, gets the answer the test chose and other kinds get 0, so a test can
  // decline the first notice without declining its repeat.
  static Result Listen(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
    auto* h = static_cast<Heard*>(context);
    h->kinds.push_back(call.kind);
    h->handles.push_back(call.cursor);
    *answer = call.kind == 5 ? h->answerToTableChanged : 0;
    return 0;
  }

  FakeTable table_;
  Heard heard_;
  CursorAdapter* here_ = nullptr;
  CursorAdapter* elsewhere_ = nullptr;
  const uint8_t record_[4] = {' ', 'A', 'B', 'C'};
};

TEST_F(RereadTest, AChangeElsewhereIsReportedOnceWithTheCursorsHandle) {
  uint16_t word = 9;
  ASSERT_EQ(elsewhere_->ops->ModifyRecord(elsewhere_, record_, 0, 0, &word), 0);
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds, std::vector<uint16_t>{kCallbackTableChanged});
  // The handle is that of the cursor being reread, not of the one that made the change.
  EXPECT_EQ(heard_.handles, std::vector<uint32_t>{StateOf(here_->tableCursor).engineHandle});
  EXPECT_EQ(here_->changeStamp, table_.changeCounter);
  // Stamp and counter now agree, so a second reread is silent.
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds.size(), 1u);
}

TEST_F(RereadTest, ChangesThroughTheCursorItselfAreNotReported) {
  uint16_t word = 9;
  ASSERT_EQ(here_->ops->InsertRecord(here_, 0, record_, 0, &word), 0);
  EXPECT_EQ(word, 0);
  ASSERT_EQ(here_->ops->ModifyRecord(here_, record_, 0, 0, &word), 0);
  ASSERT_EQ(here_->ops->DeleteRecord(here_, nullptr), 0);
  ASSERT_EQ(here_->ops->RecallRecord(here_), 0);
  ASSERT_EQ(here_->ops->InsertRecordAt(here_, 0, record_), 0);
  ASSERT_EQ(here_->ops->InsertPlain(here_, record_), 0);
  uint32_t count = 1;
  ASSERT_EQ(here_->ops->WriteRecordBlock(here_, &count, record_, nullptr), 0);
  // A fresh table starts at 7, and the seven calls above raise it by one each.
  EXPECT_EQ(table_.changeCounter, 14);
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_TRUE(heard_.kinds.empty());
  // The other cursor has seen none of them.
  EXPECT_EQ(elsewhere_->ops->Reread(elsewhere_), 0);
  // Seven missed changes make a single notice, because the stamp is compared with the counter and
  // the difference is not counted out.
  EXPECT_EQ(heard_.kinds, std::vector<uint16_t>{kCallbackTableChanged});
}

TEST_F(RereadTest, AFailedDeleteStillTakesTheStamp) {
  ++table_.changeCounter;  // a change elsewhere, not yet seen
  StateOf(here_->tableCursor).changeResult = ErrRecordDeleted;
  // Delete takes the stamp whatever its result, unlike the insert and modify calls of the next
  // test.
  EXPECT_EQ(here_->ops->DeleteRecord(here_, nullptr), ErrRecordDeleted);
  EXPECT_EQ(here_->changeStamp, table_.changeCounter);
}

TEST_F(RereadTest, FailedChangesLeaveTheStamp) {
  ++table_.changeCounter;
  StateOf(here_->tableCursor).changeResult = ErrLockedByOther;
  uint16_t word = 9;
  EXPECT_EQ(here_->ops->InsertRecord(here_, 0, record_, 0, &word), ErrLockedByOther);
  EXPECT_EQ(here_->ops->ModifyRecord(here_, record_, 0, 0, &word), ErrLockedByOther);
  EXPECT_EQ(here_->ops->InsertRecordAt(here_, 0, record_), ErrLockedByOther);
  EXPECT_EQ(word, 9);
  // The stamp must stay behind here. Taking it on a failed call would lose the change made
  // elsewhere, which the reread below still has to report.
  EXPECT_NE(here_->changeStamp, table_.changeCounter);
  StateOf(here_->tableCursor).changeResult = 0;
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds, std::vector<uint16_t>{kCallbackTableChanged});
}

TEST_F(RereadTest, ARecordIsRequiredToInsertOrModify) {
  uint16_t word = 9;
  EXPECT_EQ(here_->ops->InsertRecord(here_, 0, nullptr, 0, &word), ErrInvalidParameter);
  EXPECT_EQ(here_->ops->ModifyRecord(here_, nullptr, 0, 0, &word), ErrInvalidParameter);
  EXPECT_EQ(here_->ops->InsertRecordAt(here_, 0, nullptr), ErrInvalidParameter);
  EXPECT_EQ(word, 9);
  // Still the starting value: the calls were refused before anything was changed.
  EXPECT_EQ(table_.changeCounter, 7);
}

TEST_F(RereadTest, ADeclinedNoticeIsRepeatedInTheSecondForm) {
  heard_.answerToTableChanged = kCallbackAnswerDeclined;
  ++table_.changeCounter;
  // Declining does not fail the reread; it only brings the second notice, which Listen answers
  // with 0.
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds, (std::vector<uint16_t>{kCallbackTableChanged, kCallbackTableChangedAgain}));
}

TEST_F(RereadTest, AFailedRereadReportsNothingAndKeepsTheChangeForLater) {
  ++table_.changeCounter;
  StateOf(here_->tableCursor).rereadResult = ErrReadFailed;
  EXPECT_EQ(here_->ops->Reread(here_), ErrReadFailed);
  // The stamp moves only with a reread that succeeds, so the change is still there to report on
  // the next try.
  EXPECT_TRUE(heard_.kinds.empty());
  StateOf(here_->tableCursor).rereadResult = 0;
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds, std::vector<uint16_t>{kCallbackTableChanged});
}

TEST_F(RereadTest, WithoutAListenerTheStampStillMoves) {
  host::ClearCallbackHandlers();
  ++table_.changeCounter;
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(here_->changeStamp, table_.changeCounter);
}

TEST_F(RereadTest, AFreshCloneHasSeenTheTableAsItStands) {
  ++table_.changeCounter;
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(here_->ops->Clone(here_, 0, 0, &clone), 0);
  // The clone starts from the table's counter, not from the older stamp of the adapter it was
  // cloned from. That one is still a change behind and reports it below.
  EXPECT_EQ(clone->ops->Reread(clone), 0);
  EXPECT_TRUE(heard_.kinds.empty());
  EXPECT_EQ(here_->ops->Reread(here_), 0);
  EXPECT_EQ(heard_.kinds, std::vector<uint16_t>{kCallbackTableChanged});
  // TearDown closes only the two fixture adapters, so the clone is closed here.
  clone->ops->Close(clone);
}

}  // namespace
}  // namespace adaptertest
