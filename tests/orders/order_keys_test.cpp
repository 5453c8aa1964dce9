// Key maintenance through index orders, as record changes use it: keys inserted from records,
// old and new keys compared, changed keys replaced, the position kept or moved, the tag's change
// counter that another cursor's order notices, out-of-date tags left alone, and record changes
// through an order held to its range. Every index a test changes passes the driver's check
// against the records and, where the files are closed, the independent checker.
#include <cstring>

#include "abi/byte_order.h"
#include "cursor/order_internal.h"
#include "order_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace ordertest::order_keys_test {
namespace {

const std::vector<Row> kRows = {
    {"SMITH", "12.50"},       {"JONES", "7.00"}, {"BROWN", "100.00"}, {"SMITH", "3.25"}, {"ADAMS", "-4.00"},
    {"JONES", "55.00", true}, {"", ""},          {"MILLER", "12.50"},
};

class OrderKeysTest : public OrderTest {
 protected:
  void SetUp() override {
    OrderTest::SetUp();
    MakeTable(
        kRows,
        {Tag("NAME", "NAME", 'C', 10), Tag("AMOUNT", "AMOUNT", 'N', 12), Tag("UNIQNAME", "NAME", 'C', 10, false, true),
         Tag("BIG", "NAME", 'C', 10, false, false, "AMOUNT > 10"), Tag("DESCAMT", "AMOUNT", 'N', 12, true)});
  }
};

TEST_F(OrderKeysTest, KeysFromEveryRecordMakeSoundTagsInKeyOrder) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FillOrders(c);
  struct Case {
    const char* tag;
    std::vector<uint32_t> records;
  } cases[] = {
      {"NAME", {7, 5, 3, 2, 6, 8, 1, 4}},
      {"AMOUNT", {5, 7, 4, 2, 1, 8, 6, 3}},   // a blank amount keys as zero
      {"UNIQNAME", {7, 5, 3, 2, 8, 1}},       // the first record of each name
      {"BIG", {3, 6, 8, 1}},                  // only the records of its FOR condition
      {"DESCAMT", {3, 6, 1, 8, 2, 4, 7, 5}},  // equal keys still in record order
  };
  for (const Case& k : cases) {
    IndexOrder* o = OrderOf(c, k.tag);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TagRecords(o), k.records) << k.tag;
  }
  EXPECT_TRUE(IndexSound(c, c->orders));
  // Inserting a key that is there already changes nothing.
  IndexOrder* name = OrderOf(c, "NAME");
  const uint16_t counter = name->tag->changeCounter;
  ASSERT_EQ(name->ops->InsertKey(name, reinterpret_cast<const uint8_t*>(Image(kRows[0]).c_str()), 1, 0), 0);
  EXPECT_EQ(name->tag->changeCounter, counter);
  ASSERT_EQ(Close(c), 0);
  EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));
}

TEST_F(OrderKeysTest, KeysAreEqualOnlyWhenBothRecordsAreKeyedAlike) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  IndexOrder* o = OrderOf(c, "NAME");
  struct Case {
    const char* oldKey;
    uint16_t oldInFor;
    const char* newKey;
    uint16_t newInFor;
    uint16_t equal;
  } cases[] = {
      {"SMITH     ", 1, "SMITH     ", 1, 1},
      {"SMITH     ", 1, "SMYTH     ", 1, 0},
      {"SMITH     ", 0, "SMITH     ", 1, 0},  // entering the FOR set is a change
      {"SMITH     ", 1, "SMITH     ", 0, 0},  // so is leaving it
  };
  for (const Case& k : cases) {
    std::memcpy(o->oldKey, k.oldKey, 10);
    std::memcpy(o->newKey, k.newKey, 10);
    o->oldInFor = k.oldInFor;
    o->newInFor = k.newInFor;
    uint16_t equal = 9;
    ASSERT_EQ(o->ops->KeysEqual(o, 0, 0, 0, 0, 0, 0, &equal), 0);
    EXPECT_EQ(equal, k.equal) << k.oldKey << k.oldInFor << k.newKey << k.newInFor;
  }
}

TEST_F(OrderKeysTest, ChangedKeysAreReplacedInEveryTag) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FillOrders(c);
  Change(c, 4, {"AARON", "20.00"});  // a new name, and into the FOR set
  Change(c, 1, {"SMITH", "1.00"});   // out of the FOR set, the same name
  Change(c, 2, {"ADAMS", "7.00"});   // a name the unique tag holds already
  Change(c, 7, {"ZED", ""});         // a blank record gets a name
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")), (std::vector<uint32_t>{4, 2, 5, 3, 6, 8, 1, 7}));
  EXPECT_EQ(TagRecords(OrderOf(c, "AMOUNT")), (std::vector<uint32_t>{5, 7, 1, 2, 8, 4, 6, 3}));
  EXPECT_EQ(TagRecords(OrderOf(c, "UNIQNAME")), (std::vector<uint32_t>{4, 5, 3, 8, 1, 7}));
  EXPECT_EQ(TagRecords(OrderOf(c, "BIG")), (std::vector<uint32_t>{4, 3, 6, 8}));
  EXPECT_TRUE(IndexSound(c, c->orders));
  ASSERT_EQ(Close(c), 0);
  EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));
}

TEST_F(OrderKeysTest, AReplacementMovesTheOrderToTheNewKeyUnlessItKeepsItsPlace) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FillOrders(c);
  IndexOrder* o = OrderOf(c, "NAME");
  StandOn(o, 2);
  Change(c, 4, {"AARON", "3.25"}, 1);
  EXPECT_EQ(PositionRecord(o), 2u) << "kept";
  EXPECT_EQ(o->pendingStatus, 0);
  Change(c, 8, {"ZED", "12.50"}, 0);
  EXPECT_EQ(PositionRecord(o), 8u) << "on the changed record's new key";
  uint8_t key[kMaxKeyLength];
  uint32_t n = 0;
  ASSERT_EQ(o->ops->GetPositionKey(o, key, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 10), "ZED       ");
  EXPECT_TRUE(IndexSound(c, o));
}

TEST_F(OrderKeysTest, AnotherCursorsOrderNoticesTheChangeAndRelocates) {
  TableCursor* a = OpenOk("CUST.DBF");
  TableCursor* b = OpenOk("CUST.DBF");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  FillOrders(a);
  IndexOrder* theirs = OrderOf(b, "NAME");
  ASSERT_EQ(theirs->tag, OrderOf(a, "NAME")->tag) << "one tag object";
  StandOn(theirs, 1);
  Change(a, 5, {"ZED", "-4.00"});
  EXPECT_TRUE(order::TagChanged(theirs));
  // The entry is still there: the record operation goes on to the cursor.
  EXPECT_NE(theirs->ops->RecallRecord(theirs), ErrRecordDeleted);
  EXPECT_FALSE(order::TagChanged(theirs));
  EXPECT_EQ(PositionRecord(theirs), 1u);
  // Now its own entry goes: the order stands on a crack before the next key.
  Change(a, 1, {"AAA", "12.50"});
  EXPECT_EQ(theirs->ops->RecallRecord(theirs), ErrRecordDeleted);
  EXPECT_EQ(theirs->pendingStatus, ErrNoCurrentRecord);
  EXPECT_EQ(PositionRecord(theirs), 4u) << "the other SMITH follows";
  EXPECT_TRUE(IndexSound(a, OrderOf(a, "NAME")));
}

TEST_F(OrderKeysTest, AnOutOfDateTagTakesNoKeys) {
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  ASSERT_NE(c, nullptr);
  IndexOrder* o = OrderOf(c, "NAME");
  ASSERT_EQ(o->ops->SetRebuildFlag(o, 1, 0), 0);
  FillOrders(c);
  EXPECT_TRUE(TagRecords(o).empty());
  std::memcpy(o->oldKey, "SMITH     ", 10);
  std::memcpy(o->newKey, "AARON     ", 10);
  o->oldInFor = o->newInFor = 1;
  EXPECT_EQ(o->ops->ReplaceKey(o, 1, nullptr, nullptr, 0), 0);
  EXPECT_TRUE(TagRecords(o).empty());
  ASSERT_EQ(o->ops->SetRebuildFlag(o, 0, 0), 0);
  EXPECT_FALSE(TagRecords(OrderOf(c, "AMOUNT")).empty()) << "the other tags took theirs";
}

TEST_F(OrderKeysTest, ARecordLockedInARangeKeepsItsKeyInside) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FillOrders(c);
  IndexOrder* o = OrderOf(c, "NAME");
  ASSERT_EQ(o->ops->SetRange(o, 1, 0, 1, "B", 1, 0, 1, "M", 1), 0);
  StandOn(o, 3);  // BROWN
  const std::string out = Image({"ZED", "100.00"});
  const std::string in = Image({"CARTER", "100.00"});
  auto modify = [&](const std::string& image, uint16_t releaseLock) {
    uint16_t changed = 0;
    return o->ops->ModifyRecord(o, reinterpret_cast<const uint8_t*>(image.data()), 0, releaseLock, &changed);
  };
  EXPECT_NE(modify(out, 0), ErrKeyOutOfRange) << "not locked";
  // That change went through: the record comes back into the range.
  const std::string brown = Image(kRows[2]);
  ASSERT_EQ(c->ops->ModifyRecord(c, 3, reinterpret_cast<const uint8_t*>(brown.data()), 0, 0), 0);
  StandOn(o, 3);
  const uint32_t n = 3;
  ASSERT_EQ(c->ops->GetRecordAt(c, &n, 1, nullptr, nullptr), 0);
  EXPECT_EQ(modify(out, 0), ErrKeyOutOfRange);
  EXPECT_NE(modify(in, 0), ErrKeyOutOfRange);
  EXPECT_NE(modify(out, 1), ErrKeyOutOfRange) << "the lock goes with the change";
  uint16_t one = 0;
  EXPECT_EQ(o->ops->InsertRecord(o, 1, reinterpret_cast<const uint8_t*>(out.data()), 0, &one), ErrKeyOutOfRange);
  EXPECT_EQ(one, 0);
}

TEST_F(OrderKeysTest, OrdersOfAReadOnlyCursorChangeNoRecords) {
  TableCursor* c = OpenOk("CUST.DBF", 1);
  ASSERT_NE(c, nullptr);
  IndexOrder* o = OrderOf(c, "NAME");
  const std::string image = Image(kRows[0]);
  const auto* record = reinterpret_cast<const uint8_t*>(image.data());
  uint16_t word = 0;
  EXPECT_EQ(o->ops->DeleteRecord(o, nullptr), ErrReadOnlyTable);
  EXPECT_EQ(o->ops->ModifyRecord(o, record, 0, 0, &word), ErrReadOnlyTable);
  EXPECT_EQ(o->ops->RecallRecord(o), ErrReadOnlyTable);
  EXPECT_EQ(o->ops->InsertRecord(o, 0, record, 0, &word), ErrReadOnlyTable);
}

TEST_F(OrderKeysTest, AUniqueTagAppendsTheFirstOfEqualKeys) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  IndexOrder* o = OrderOf(c, "UNIQNAME");
  uint16_t keyLength = 0, entrySize = 0, keyOffset = 0, recordOffset = 0;
  o->tag->ops->GetKeyLayout(o->tag, &keyLength, &entrySize, &keyOffset, &recordOffset);
  const std::pair<const char*, uint32_t> sorted[] = {
      {"ADAMS     ", 5}, {"JONES     ", 2}, {"JONES     ", 6}, {"SMITH     ", 1}, {"SMITH     ", 4}};
  std::vector<uint8_t> entries(entrySize * 5);
  for (size_t i = 0; i < 5; ++i) {
    std::memcpy(entries.data() + i * entrySize + keyOffset, sorted[i].first, keyLength);
    StoreBe32(entries.data() + i * entrySize + recordOffset, sorted[i].second);
  }
  uint32_t count = 5;
  ASSERT_EQ(o->ops->BeginUpdate(o), 0);
  ASSERT_EQ(o->ops->AppendSorted(o, &count, entries.data(), nullptr), 0);
  ASSERT_EQ(o->ops->EndUpdate(o), 0);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(TagRecords(o), (std::vector<uint32_t>{5, 2, 1}));
  EXPECT_EQ(o->path.tag.entry, kEntryAfterLast);
}

TEST_F(OrderKeysTest, AKeyBuiltThroughAFieldMapSeesTheStoredFieldsTheMapLacks) {
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  FieldDesc name = c->fieldDescs[0];
  ASSERT_EQ(c->ops->SetFieldMap(c, 1, &name), 0);
  const std::string mapped = " ZED       ";
  uint8_t key[kMaxKeyLength];
  uint16_t inFor = 0;
  IndexOrder* byName = OrderOf(c, "NAME");
  ASSERT_EQ(c->ops->BuildOrderKey(c, byName, reinterpret_cast<const uint8_t*>(mapped.data()), key, &inFor, 3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 10), "ZED       ");
  IndexOrder* big = OrderOf(c, "BIG");
  ASSERT_EQ(c->ops->BuildOrderKey(c, big, reinterpret_cast<const uint8_t*>(mapped.data()), key, &inFor, 3), 0);
  EXPECT_EQ(inFor, 1) << "record 3's stored amount, 100, meets the FOR condition";
  ASSERT_EQ(c->ops->BuildOrderKey(c, big, reinterpret_cast<const uint8_t*>(mapped.data()), key, &inFor, 9), 0);
  EXPECT_EQ(inFor, 0) << "a record not stored yet has blanks there";
}

}  // namespace
}  // namespace ordertest::order_keys_test
