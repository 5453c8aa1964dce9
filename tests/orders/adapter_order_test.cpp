// The cursor adapter in key order: switching between record order and key order with and
// without the current record, the seek, key, range and key-comparison slots, the property
// record, positioning on another cursor, by record number, the move check and clones in key
// order, and the index operations that must leave the active order alone or bring it back.
#include "abi/cursor_adapter.h"
#include "abi/cursor_props.h"
#include "adapter/adapter_open.h"
#include "keyed_table.h"

namespace ordertest {
namespace {

// Opens adapters on the CUST table and closes them after each test. Next and Prior reduce a read
// to its record number, so the tests can state walks as plain numbers.
class AdapterOrderTest : public KeyedTableTest {
 protected:
  void TearDown() override {
    // The adapters are closed before the base class tears down, since they were opened on its
    // database object.
    for (CursorAdapter* a : open_) a->ops->Close(a);
    KeyedTableTest::TearDown();
  }
  // Without index and tag the adapter starts in record order. Opened adapters are remembered for
  // closing; after a failed open the caller gets null.
  CursorAdapter* OpenAdapter(const char* index = nullptr, const char* tag = nullptr) {
    CursorAdapter* a = nullptr;
    EXPECT_EQ(OpenCursorAdapter(db_.object(), "CUST", "VELLO", index, tag, 0, {0, 0, 0, 0}, &a), 0);
    if (a) open_.push_back(a);
    return a;
  }
  // Gives 0 for every result but success, the end of the table included; no record has that
  // number. Only the record properties are asked for, so the buffer may be null.
  static uint32_t Next(CursorAdapter* a) {
    RecordProps props{};
    return a->ops->GetNextRecord(a, 0, nullptr, &props) ? 0 : props.recNo;
  }
  static uint32_t Prior(CursorAdapter* a) {
    RecordProps props{};
    return a->ops->GetPriorRecord(a, 0, nullptr, &props) ? 0 : props.recNo;
  }
  // A null tag drops the index name as well, which means record order. With keep set, the current
  // record stays current in the new order; otherwise the walk starts from its beginning.
  static Result Switch(CursorAdapter* a, const char* tag, uint16_t keep) {
    return a->ops->SwitchOrder(a, tag ? "CUST.MDX" : nullptr, tag, 0, keep, nullptr);
  }
  std::vector<CursorAdapter*> open_;
};

// The names in key order are ALPHA 2 and 5, BRAVO 4, CHARLIE 9, DELTA 1, ECHO 6 and 12, FOXTROT 8,
// GOLF 11, INDIA 14. Each read after a switch shows whether the position was kept or started over.
TEST_F(AdapterOrderTest, SwitchingOrdersKeepsTheCurrentRecordWhenAsked) {
  CursorAdapter* a = OpenAdapter();
  ASSERT_EQ(a->ops->GoToRecNo(a, 9), 0);
  ASSERT_EQ(Switch(a, "NAME", 1), 0);
  EXPECT_NE(a->activeOrder, nullptr);
  EXPECT_EQ(Next(a), 1u) << "CHARLIE 9 is followed by DELTA 1";
  ASSERT_EQ(Switch(a, nullptr, 1), 0);
  EXPECT_EQ(a->activeOrder, nullptr);
  EXPECT_EQ(Next(a), 2u) << "record order from record 1";
  ASSERT_EQ(Switch(a, "NAME", 0), 0);
  EXPECT_EQ(Next(a), 2u) << "from the first key: ALPHA 2";
  EXPECT_EQ(Next(a), 5u);
  // The cursor is kept on ALPHA 5. In the descending order BRAVO 4 comes before ALPHA 2 and 5, so
  // two prior reads give 2 and then 4.
  ASSERT_EQ(Switch(a, "DESCNAME", 1), 0);
  EXPECT_EQ(Prior(a), 2u) << "going down, equal keys still follow in record order";
  EXPECT_EQ(Prior(a), 4u);
  ASSERT_EQ(Switch(a, nullptr, 0), 0);
  EXPECT_EQ(Next(a), 1u) << "record order from the first record";
  // A tag that the index file does not have is refused.
  EXPECT_EQ(a->ops->SwitchOrder(a, "CUST.MDX", "NONE", 0, 0, nullptr), ErrIndexNotFound);
}

// The pending status is set on record 2, which also comes first by name. If it outlived the
// switch, the walk could miss that record; it has to deliver the complete list instead.
TEST_F(AdapterOrderTest, ACrackLeftInRecordOrderDoesNotHideARecordInKeyOrder) {
  CursorAdapter* a = OpenAdapter();
  ASSERT_EQ(a->ops->GoToRecNo(a, 2), 0);  // the first record in key order too
  ASSERT_EQ(a->ops->SetPendingStatus(a, ErrRecordDeleted), 0);
  ASSERT_EQ(Switch(a, "NAME", 0), 0);
  std::vector<uint32_t> walked;
  while (uint32_t n = Next(a)) walked.push_back(n);
  EXPECT_EQ(walked, kVisible);
}

TEST_F(AdapterOrderTest, ARangeLeftBehindIsClearedWhenTheOrderIsLeft) {
  CursorAdapter* a = OpenAdapter("CUST.MDX", "NAME");
  ASSERT_NE(a, nullptr);
  // Both bounds are the one-character partial key E and both are included, so the range starts at
  // ECHO 6.
  ASSERT_EQ(a->ops->SetRange(a, 1, 0, 1, "E", 1, 0, 1, "E", 1), 0);
  EXPECT_EQ(Next(a), 6u);
  ASSERT_EQ(Switch(a, nullptr, 0), 0);
  ASSERT_EQ(Switch(a, "NAME", 0), 0);
  // The same order is active again but starts at ALPHA 2, so the range did not survive leaving it.
  EXPECT_EQ(Next(a), 2u);
}

TEST_F(AdapterOrderTest, SeeksKeysAndRangesTakeKeysOrRecords) {
  CursorAdapter* a = OpenAdapter();
  // A seek needs an active order, even with a complete key.
  EXPECT_EQ(a->ops->Seek(a, kOrderSeekEqual, 1, 0, "ECHO      "), ErrNoActiveOrder);
  ASSERT_EQ(Switch(a, "NAME", 0), 0);
  // Compares only the first two characters. The seek leaves the cursor in front of the match, so
  // the next read delivers ECHO 6 itself and not the record after it.
  ASSERT_EQ(a->ops->Seek(a, kOrderSeekEqual, 1, 2, "EC"), 0);
  EXPECT_EQ(Next(a), 6u);
  const std::string golf = Image({"GOLF", "0"});
  // Here the key is taken from a record image instead of being handed over ready made.
  ASSERT_EQ(a->ops->Seek(a, kOrderSeekEqual, 0, 0, golf.data()), 0);
  EXPECT_EQ(Next(a), 11u);
  uint8_t key[kMaxKeyLength] = {};
  // Without a record image the key comes from the current record, GOLF 11.
  ASSERT_EQ(a->ops->ExtractKey(a, nullptr, key, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 10), "GOLF      ");
  int16_t sign = 0;
  ASSERT_EQ(a->ops->CompareWithKey(a, "GOLF      ", nullptr, 0, &sign), 0);
  EXPECT_EQ(sign, 0);
  const std::string bravo = Image({"BRAVO", "0"});
  const std::string delta = Image({"DELTA", "0"});
  // The bounds are record images this time. BRAVO is excluded and DELTA included, which leaves
  // CHARLIE 9 and DELTA 1 before the range ends.
  ASSERT_EQ(a->ops->SetRange(a, 0, 0, 0, bravo.data(), 0, 0, 0, delta.data(), 1), 0);
  EXPECT_EQ(Next(a), 9u) << "after BRAVO";
  EXPECT_EQ(Next(a), 1u);
  EXPECT_EQ(Next(a), 0u);
  uint8_t record[28] = {};
  ASSERT_EQ(a->ops->GetRecordForKey(a, 1, 0, "DELTA     ", record), 0);
  EXPECT_EQ(record[1], 'D');
  // A read by key takes whole keys only; a partial length of 3 is refused.
  EXPECT_EQ(a->ops->GetRecordForKey(a, 1, 3, "DEL", record), ErrInvalidParameter);
}

// With an order active, the properties report the ten-byte name key and the larger position that a
// bookmark in key order needs. The count covers the ten visible records.
TEST_F(AdapterOrderTest, ThePropertyRecordDescribesTheActiveOrder) {
  CursorAdapter* a = OpenAdapter("CUST.MDX", "NAME");
  ASSERT_NE(a, nullptr);
  CursorProps props{};
  ASSERT_EQ(a->ops->GetCursorProps(a, &props), 0);
  EXPECT_EQ(props.orderActive, 1);
  EXPECT_EQ(props.keyLayout, 10);
  EXPECT_EQ(props.bookmarkSize, kOrderBookmarkSize);
  EXPECT_EQ(props.orderCount, 4) << "the list's count stays";
  uint32_t count = 0;
  ASSERT_EQ(a->ops->CountRecords(a, &count), 0);
  EXPECT_EQ(count, 10u);
}

TEST_F(AdapterOrderTest, PositionsCarryBetweenCursorsAndOrders) {
  CursorAdapter* keyed = OpenAdapter("CUST.MDX", "NAME");
  CursorAdapter* plain = OpenAdapter();
  ASSERT_EQ(plain->ops->GoToRecNo(plain, 9), 0);
  // The other cursor is in record order, so only its record can be taken over; it is then found in
  // key order.
  ASSERT_EQ(keyed->ops->SetToCursor(keyed, plain), 0);
  EXPECT_EQ(Next(keyed), 1u) << "on CHARLIE 9 in key order";
  CursorAdapter* same = OpenAdapter("CUST.MDX", "NAME");
  // The source has read on to DELTA 1, so the next read here gives ECHO 6.
  ASSERT_EQ(same->ops->SetToCursor(same, keyed), 0);
  EXPECT_EQ(Next(same), 6u) << "the same order takes the bookmark";
  ASSERT_EQ(keyed->ops->GoToRecNo(keyed, 6), 0);
  EXPECT_EQ(Next(keyed), 12u);
  int16_t backward = 100, forward = 100;
  // The cursor stands on ECHO 12: six visible records come before it in key order and three after
  // it.
  ASSERT_EQ(keyed->ops->MoveCheck(keyed, &backward, &forward), 0);
  EXPECT_EQ(backward, 6) << "ALPHA 2 5, BRAVO 4, CHARLIE 9, DELTA 1, ECHO 6";
  EXPECT_EQ(forward, 3) << "FOXTROT 8, GOLF 11, INDIA 14";
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(keyed->ops->Clone(keyed, 0, 0, &clone), 0);
  // The clone is an adapter of its own and has to be closed like the others.
  open_.push_back(clone);
  EXPECT_NE(clone->activeOrder, keyed->activeOrder);
  EXPECT_EQ(Next(clone), 8u) << "the clone goes on from ECHO 12";
  // Reading on with the clone has not moved the original, which still stands on ECHO 12.
  EXPECT_EQ(Prior(keyed), 6u);
}

TEST_F(AdapterOrderTest, TheActiveOrdersIndexStaysAndComesBack) {
  CursorAdapter* a = OpenAdapter("CUST.MDX", "NAME");
  ASSERT_NE(a, nullptr);
  // An index file cannot be closed while it provides the active order.
  EXPECT_EQ(a->ops->CloseIndexByName(a, "CUST.MDX", 0), ErrIndexInUse);
  IndexOrder* before = a->activeOrder;
  // Emptying the table fails here, but the order must still be active afterwards, at its
  // beginning, so the position held before the call is not kept.
  EXPECT_NE(a->ops->EmptyTable(a), 0) << "the table cursor refuses";
  EXPECT_EQ(a->activeOrder, before) << "the order is found again";
  EXPECT_EQ(Next(a), 2u) << "from its beginning";
  EXPECT_EQ(a->ops->PackTable(a, 0), ErrInvalidParameter);
  const std::string record = Image({"ZULU", "1"});
  // Inserting at a position is refused while a key order is active.
  EXPECT_EQ(a->ops->InsertRecordAt(a, 0, reinterpret_cast<const uint8_t*>(record.data())), ErrInvalidState);
  std::vector<uint8_t> block(4 * 28);
  uint32_t count = 4;
  // The cursor stands on ALPHA 2, so the block goes on in key order with 5, 4, 9 and 1. Byte 29 is
  // the first character of the second name, after one record of 28 bytes and a delete flag.
  ASSERT_EQ(a->ops->ReadRecordBlock(a, &count, block.data(), 0, nullptr), 0);
  EXPECT_EQ(block[28 + 1], 'B') << "BRAVO 4 after ALPHA 5";
}

}  // namespace
}  // namespace ordertest
