// The adapter's operations table: the slots that answer by themselves, the natural-order
// answers of the order operations, and the order patch of an adapter's own copy.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/cursor_props.h"
#include "adapter/adapter_open.h"
#include "adapter/adapter_ops_template.h"
#include "fake_cursor.h"

namespace adaptertest {
namespace {

// Every test starts with an adapter over a fresh fake cursor. The fake cursor keeps a pointer to
// table_, so the adapter has to be closed in TearDown, while table_ still exists. Closing also
// frees the fake cursor and adds one to table_.closes.
class AdapterOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { a_ = NewAdapterOver(NewFakeCursor(&table_)); }
  void TearDown() override { a_->ops->Close(a_); }

  FakeTable table_;
  CursorAdapter* a_ = nullptr;
};

struct FixedSlot {
  const char* name;
  size_t slot;
  Result result;
};

std::vector<FixedSlot> FixedSlots() {
  std::vector<FixedSlot> v;
  // These numbers are positions in the operations table, counted in function pointers and not in
  // bytes.
  for (size_t s : {24, 25, 37, 49, 50, 56, 57, 69, 70, 73, 74, 77, 93})
    v.push_back({"NotSupported", s, ErrNotSupported});
  v.push_back({"NotSupportedHere", 31, ErrNotSupportedHere});
  v.push_back({"Refused", 66, ErrRequestRefused});
  for (size_t s : {35, 36, 75, 76}) v.push_back({"Accepted", s, 0});
  return v;
}

class FixedSlotTest : public AdapterOpsTest, public ::testing::WithParamInterface<FixedSlot> {};

TEST_P(FixedSlotTest, AnswersWithoutLookingFurther) {
  // Views the table as a plain array of function pointers that take the adapter alone. Only slots
  // that ignore their further arguments may be listed above, because none are passed here.
  auto slots = reinterpret_cast<AdapterNoArgs const*>(a_->ops);
  // The fake cursor has no operation these could reach.
  EXPECT_EQ(slots[GetParam().slot](a_), GetParam().result);
}

// The slot number in the name, as in NotSupported24, keeps the names unique, which gtest requires,
// and shows which slot failed.
INSTANTIATE_TEST_SUITE_P(Slots, FixedSlotTest, ::testing::ValuesIn(FixedSlots()), [](const auto& info) {
  return std::string(info.param.name) + std::to_string(info.param.slot);
});

TEST_F(AdapterOpsTest, EachAdapterReadsThroughItsOwnCopyOfTheTemplate) {
  EXPECT_EQ(a_->ops, &a_->opsTable);
  EXPECT_EQ(std::memcmp(a_->ops, &kAdapterOpsTemplate, sizeof(AdapterOps)), 0);
}

TEST_F(AdapterOpsTest, KeyOperationsNeedAnActiveOrder) {
  uint8_t key[104] = {};
  int16_t sign = 0;
  EXPECT_EQ(a_->ops->Seek(a_, 0, 1, 0, key), ErrNoActiveOrder);
  EXPECT_EQ(a_->ops->ExtractKey(a_, nullptr, key, 0), ErrNoActiveOrder);
  EXPECT_EQ(a_->ops->SetRange(a_, 1, 0, 0, key, 1, 0, 0, key, 1), ErrNoActiveOrder);
  EXPECT_EQ(a_->ops->CompareWithKey(a_, key, nullptr, 0, &sign), ErrNoActiveOrder);
  EXPECT_EQ(a_->ops->GetRecordForKey(a_, 0, 0, key, nullptr), ErrNoActiveOrder);
  // The parameter check comes ahead of the order check: no order is active here either, yet the
  // answer is the parameter error.
  EXPECT_EQ(a_->ops->GetRecordForKey(a_, 1, 4, key, nullptr), ErrInvalidParameter);
  EXPECT_EQ(a_->ops->GetOneOrderDesc(a_, 0, key), ErrIndexNotFound);
}

TEST_F(AdapterOpsTest, TheOrderPatchSwitchesOnlyTheOrderDependentSlotsAndComesBack) {
  // The patch is applied directly, with no order active, so the test sees the switching of slots
  // alone.
  ApplyOrderSlots(&a_->opsTable);
  EXPECT_NE(a_->ops->GetNextRecord, kAdapterOpsTemplate.GetNextRecord);
  EXPECT_NE(a_->ops->InsertRecordAt, kAdapterOpsTemplate.InsertRecordAt);
  EXPECT_EQ(a_->ops->SetToCursor, kAdapterOpsTemplate.SetToCursor);
  EXPECT_EQ(a_->ops->Reread, kAdapterOpsTemplate.Reread);
  EXPECT_EQ(a_->ops->GetField, kAdapterOpsTemplate.GetField);
  // Inserting in front of the current record needs natural order.
  const uint8_t record[1] = {' '};
  EXPECT_EQ(a_->ops->InsertRecordAt(a_, 0, record), ErrInvalidState);
  // A null record is refused before the state is looked at, so the answer differs from the line
  // above.
  EXPECT_EQ(a_->ops->InsertRecordAt(a_, 0, nullptr), ErrInvalidParameter);
  // The counter starts at 7 and the fake raises it on each successful change, so 7 means neither
  // insert reached the table cursor.
  EXPECT_EQ(table_.changeCounter, 7);
  ApplyNaturalSlots(&a_->opsTable);
  EXPECT_EQ(std::memcmp(a_->ops, &kAdapterOpsTemplate, sizeof(AdapterOps)), 0);
}

TEST_F(AdapterOpsTest, ABlockReadRefusesTranslationModeOne) {
  uint32_t count = 1;
  uint8_t buffer[16];
  StateOf(a_->tableCursor).translationMode = 1;
  EXPECT_EQ(a_->ops->ReadRecordBlock(a_, &count, buffer, 0, nullptr), ErrNotSupportedHere);
  // Mode 2 lets the call through to the fake's block read, which succeeds with no records.
  StateOf(a_->tableCursor).translationMode = 2;
  EXPECT_EQ(a_->ops->ReadRecordBlock(a_, &count, buffer, 0, nullptr), 0);
}

TEST_F(AdapterOpsTest, Slot32HandsOutTheTableCursor) {
  TableCursor* c = nullptr;
  EXPECT_EQ(a_->ops->GetTableCursor(a_, &c), 0);
  EXPECT_EQ(c, a_->tableCursor);
  EXPECT_EQ(a_->ops->GetTableCursor(a_, nullptr), ErrInvalidParameter);
}

TEST_F(AdapterOpsTest, CloneFailureLeavesNoAdapter) {
  StateOf(a_->tableCursor).cloneResult = ErrNoMemory;
  // Starts as a non-null value, so the null check below proves that Clone cleared it.
  CursorAdapter* clone = reinterpret_cast<CursorAdapter*>(1);
  EXPECT_EQ(a_->ops->Clone(a_, 0, 0, &clone), ErrNoMemory);
  EXPECT_EQ(clone, nullptr);
  // The fake fails before it makes a second cursor, so there is nothing to close, and the source
  // cursor must stay open.
  EXPECT_EQ(table_.closes, 0);
}

TEST_F(AdapterOpsTest, CloneCarriesTheEngineFieldsAndThePatchesButNotTheScratchRecord) {
  a_->baseCursor = a_;  // an engine link, copied as it stands
  a_->engineOwned2[3] = 0x5A;
  // Makes this table differ from the template, so the clone's check can tell a copied table from a
  // freshly made one.
  a_->opsTable.slot35 = a_->opsTable.slot37;
  int16_t one = 1, none = 0;
  // The backward move leaves a scratch record behind. Without it the null check on the clone would
  // prove nothing.
  ASSERT_EQ(a_->ops->MoveCheck(a_, &one, &none), 0);
  ASSERT_NE(a_->scratchRecord, nullptr);
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(a_->ops->Clone(a_, 0, 0, &clone), 0);
  EXPECT_EQ(clone->ops, &clone->opsTable);
  EXPECT_EQ(clone->self, clone);
  EXPECT_EQ(clone->baseCursor, a_);
  EXPECT_EQ(clone->engineOwned2[3], 0x5A);
  EXPECT_EQ(clone->engineFixedWord1, 5);
  EXPECT_EQ(clone->ops->slot35, a_->ops->slot37) << "the patched slot comes along";
  EXPECT_EQ(clone->scratchRecord, nullptr);
  EXPECT_NE(clone->tableCursor, a_->tableCursor);
  EXPECT_EQ(StateOf(clone->tableCursor).owner, reinterpret_cast<uintptr_t>(clone));
  // TearDown closes only a_, so the clone is closed here. The single close counted is that of the
  // clone's own cursor.
  EXPECT_EQ(clone->ops->Close(clone), 0);
  EXPECT_EQ(table_.closes, 1);
}

}  // namespace
}  // namespace adaptertest
