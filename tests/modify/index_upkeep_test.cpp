// Every open index order follows the records a cursor writes: appended keys, keys that move
// across node boundaries, records that enter and leave a FOR condition, deletion and recall
// under a condition that asks DELETED(), a unique tag that keeps the first record of a key,
// and a key that cannot be built refusing the change. After each, the driver's check and the
// independent checker find the index whole.
#include <cstdio>
#include <cstring>

#include "abi/cursor_props.h"
#include "frame/driver_globals.h"
#include "order_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace ordertest::index_upkeep_test {
namespace {

const uint8_t* Raw(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "N%05d", i);
  return name;
}

class IndexUpkeepTest : public OrderTest {
 protected:
  // CUST.DBF without records and a production index of a character, a numeric and a date tag,
  // a tag with a FOR condition and a unique tag, in blocks of 1024 bytes (the smallest that
  // hold a FOR condition) so that a few hundred keys take several nodes.
  void SetUp() override {
    OrderTest::SetUp();
    MakeTable({},
              {Tag("NAME", "NAME", 'C', 10), Tag("AMOUNT", "AMOUNT", 'N', 12), Tag("DAY", "DAY", 'D', 8),
               Tag("BIG", "NAME", 'C', 10, false, false, "AMOUNT > 50"),
               Tag("UNIQ", "UPPER(LEFT(NAME,2))", 'C', 2, false, true)},
              2);
  }
  // Appends rows through the cursor.
  void Append(TableCursor* c, const std::vector<Row>& rows) {
    for (const Row& row : rows) ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Image(row)), 0), 0) << row.name;
  }
  ::testing::AssertionResult Sound(TableCursor* c) { return IndexSound(c, c->orders); }
  // The index checked by the independent checker, with the table closed.
  ::testing::AssertionResult PeerSoundAfterClose(TableCursor* c) {
    if (Close(c) != 0) return ::testing::AssertionFailure() << "the close failed";
    return PeerSound("CUST.MDX", "CUST.DBF");
  }
};

TEST_F(IndexUpkeepTest, AppendedRecordsGetTheirKeysInEveryTag) {
  TableCursor* c = OpenOk("CUST.DBF");
  std::vector<Row> rows;
  for (int i = 0; i < 300; ++i) {
    char amount[16], day[16];
    std::snprintf(amount, sizeof amount, "%d.%02d", (i * 37) % 100, i % 100);
    std::snprintf(day, sizeof day, "2024%02d%02d", 1 + i % 12, 1 + i % 28);
    rows.emplace_back(Name((i * 7919) % 300), amount, false, day);
  }
  Append(c, rows);
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")).size(), 300u);
  EXPECT_EQ(TagRecords(OrderOf(c, "AMOUNT")).size(), 300u);
  EXPECT_EQ(TagRecords(OrderOf(c, "DAY")).size(), 300u);
  EXPECT_EQ(TagRecords(OrderOf(c, "UNIQ")).size(), 1u) << "N0 for every record: the first one's";
  EXPECT_EQ(TagRecords(OrderOf(c, "UNIQ")), std::vector<uint32_t>{1});
  EXPECT_GT(OrderOf(c, "NAME")->path.tag.depth, 1) << "the keys fill more than one node";
  EXPECT_TRUE(Sound(c));
  EXPECT_TRUE(PeerSoundAfterClose(c));
}

TEST_F(IndexUpkeepTest, AChangedKeyMovesAcrossNodesAndTheOthersStay) {
  TableCursor* c = OpenOk("CUST.DBF");
  std::vector<Row> rows;
  for (int i = 0; i < 200; ++i) rows.emplace_back(Name(i), "10.00");
  Append(c, rows);
  const std::vector<uint32_t> amounts = TagRecords(OrderOf(c, "AMOUNT"));
  // The first key goes to the end of the last leaf, a key from the end to the front.
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, Raw(Image({"Z9999", "10.00"})), 0, 0), 0);
  ASSERT_EQ(c->ops->ModifyRecord(c, 200, Raw(Image({"A0000", "10.00"})), 0, 0), 0);
  std::vector<uint32_t> names = TagRecords(OrderOf(c, "NAME"));
  ASSERT_EQ(names.size(), 200u);
  EXPECT_EQ(names.front(), 200u);
  EXPECT_EQ(names.back(), 1u);
  EXPECT_EQ(TagRecords(OrderOf(c, "AMOUNT")), amounts) << "an unchanged key is left where it is";
  EXPECT_EQ(OrderOf(c, "AMOUNT")->changed, 0);
  EXPECT_EQ(OrderOf(c, "NAME")->changed, 1);
  EXPECT_TRUE(Sound(c));
  EXPECT_TRUE(PeerSoundAfterClose(c));
}

TEST_F(IndexUpkeepTest, ARecordEntersAndLeavesTheForCondition) {
  TableCursor* c = OpenOk("CUST.DBF");
  Append(c, {{"SMALL", "10.00"}, {"LARGE", "99.00"}});
  IndexOrder* big = OrderOf(c, "BIG");
  EXPECT_EQ(TagRecords(big), std::vector<uint32_t>{2});
  ASSERT_EQ(c->ops->ModifyRecord(c, 1, Raw(Image({"SMALL", "51.00"})), 0, 0), 0);
  EXPECT_EQ(TagRecords(big), (std::vector<uint32_t>{2, 1})) << "LARGE before SMALL";
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, Raw(Image({"LARGE", "50.00"})), 0, 0), 0);
  EXPECT_EQ(TagRecords(big), std::vector<uint32_t>{1});
  // A change that keeps the record out of the condition touches no tag of it.
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, Raw(Image({"LARGE", "1.00"})), 0, 0), 0);
  EXPECT_EQ(big->changed, 0);
  EXPECT_TRUE(Sound(c));
}

// A unique tag keeps the first record of each key: a later one with the same key is written
// and keyed in every other tag, the unique tag holds no second entry.
TEST_F(IndexUpkeepTest, AUniqueTagKeepsTheFirstRecordOfAKey) {
  TableCursor* c = OpenOk("CUST.DBF");
  Append(c, {{"ALPHA", "1.00"}, {"BETA", "2.00"}});
  IndexOrder* uniq = OrderOf(c, "UNIQ");
  EXPECT_EQ(TagRecords(uniq), (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(c->ops->ModifyRecord(c, 2, Raw(Image({"ALSO", "2.00"})), 0, 0), 0);
  EXPECT_EQ(TagRecords(uniq), std::vector<uint32_t>{1}) << "AL is keyed by record 1 only";
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")), (std::vector<uint32_t>{1, 2}));
  ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Image({"ALMOST", "3.00"})), 0), 0);
  EXPECT_EQ(TagRecords(uniq), std::vector<uint32_t>{1});
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")).size(), 3u);
  EXPECT_TRUE(Sound(c));
  EXPECT_TRUE(PeerSoundAfterClose(c));
}

TEST_F(IndexUpkeepTest, DeletionAndRecallMoveAKeyInAndOutOfACondition) {
  const std::string path = Path("CUST.MDX");
  NewMdxFile file{path.c_str(), "CUST", 2, true, 0, 0};
  ASSERT_EQ(AddMdxTag(file, Tag("LIVE", "NAME", 'C', 10, false, false, ".NOT. DELETED()")), 0);
  TableCursor* c = OpenOk("CUST.DBF");
  Append(c, {{"ONE", "1.00"}, {"TWO", "2.00"}});
  IndexOrder* live = OrderOf(c, "LIVE");
  ASSERT_EQ(c->ops->DeleteRecord(c, 1, nullptr), 0);
  EXPECT_EQ(TagRecords(live), std::vector<uint32_t>{2});
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")).size(), 2u) << "the other tags keep a deleted record";
  ASSERT_EQ(c->ops->SetProp(c, kPropSoftDelete, 1, 0), 0);
  ASSERT_EQ(c->ops->RecallRecord(c, 1), 0);
  EXPECT_EQ(TagRecords(live), (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(Sound(c));
}

// A key that cannot be built stops the change before anything is written: the record, its
// count and every tag stay as they were, also the tags that took the key already.
TEST_F(IndexUpkeepTest, AKeyThatCannotBeBuiltRefusesTheChange) {
  const std::string path = Path("CUST.MDX");
  NewMdxFile file{path.c_str(), "CUST", 2, true, 0, 0};
  ASSERT_EQ(AddMdxTag(file, Tag("ODD", "SUBSTR(IIF(AMOUNT > 50, AMOUNT, NAME), 1, 3)", 'C', 3)), 0);
  TableCursor* c = OpenOk("CUST.DBF");
  Append(c, {{"ONE", "1.00"}});
  const cursortest::Bytes before = ReadFile("CUST.DBF");
  EXPECT_EQ(c->ops->InsertRecord(c, 0, Raw(Image({"TWO", "99.00"})), 0), ErrKeyBuildFailed);
  EXPECT_EQ(c->ops->ModifyRecord(c, 1, Raw(Image({"ONE", "99.00"})), 0, 0), ErrKeyBuildFailed);
  EXPECT_EQ(ReadFile("CUST.DBF"), before);
  uint32_t count = 0;
  ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")), std::vector<uint32_t>{1}) << "the key given to NAME is taken back";
  EXPECT_EQ(TagRecords(OrderOf(c, "AMOUNT")), std::vector<uint32_t>{1});
  EXPECT_TRUE(Sound(c));
  // The next append takes the record number the failed one gave back.
  ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Image({"TWO", "2.00"})), 0), 0);
  EXPECT_EQ(c->currentRecNo, 2u);
  EXPECT_TRUE(Sound(c));
}

// An insertion at a place gives the records after it new numbers: the indexes are built
// again, and hold every record under its new number.
TEST_F(IndexUpkeepTest, AnInsertionAtAPlaceBuildsTheIndexesAgain) {
  DriverObject driver{};
  cursortest::StartDriverObject(&driver);
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  Append(c, {{"ONE", "1.00"}, {"THREE", "3.00"}});
  c->currentRecNo = 2;
  EXPECT_EQ(c->ops->InsertRecordAt(c, 0, Raw(Image({"TWO", "2.00"}))), 0);
  EXPECT_EQ(c->currentRecNo, 2u);
  EXPECT_TRUE(Sound(c));
  ASSERT_EQ(Close(c), 0);
  g_driver.current = nullptr;
  uint32_t count = 0;
  c = OpenOk("CUST.DBF");
  ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(Sound(c));
}

// Two cursors of one table: what one writes, the other's orders hold, and the tags they share
// stay whole.
TEST_F(IndexUpkeepTest, TwoCursorsKeepTheSharedTagsWhole) {
  TableCursor* a = OpenOk("CUST.DBF");
  TableCursor* b = OpenOk("CUST.DBF");
  for (int i = 0; i < 100; ++i) {
    TableCursor* c = i % 2 ? a : b;
    ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Image({Name(100 - i), "60.00"})), 0), 0);
    if (i > 10) {
      ASSERT_EQ(c->ops->ModifyRecord(c, static_cast<uint32_t>(i - 10), Raw(Image({Name(i), "40.00"})), 0, 0), 0);
    }
  }
  EXPECT_EQ(TagRecords(OrderOf(b, "NAME")).size(), 100u);
  EXPECT_EQ(TagRecords(OrderOf(a, "BIG")).size(), 11u);
  EXPECT_TRUE(Sound(a));
  EXPECT_TRUE(Sound(b));
}

}  // namespace
}  // namespace ordertest::index_upkeep_test
