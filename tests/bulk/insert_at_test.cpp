// A record inserted in front of the current one: the records from there on move one number up
// (records that straddle the cache's blocks among them), the indexes are made again, and the
// cursor stands on the new record.
#include "bulk_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace bulktest {
namespace {

struct InsertCase {
  const char* name;
  uint32_t standOn;  // 0: before the first record; kRecNoAfterLast: after the last
  uint32_t expectAt;
};

class InsertAt : public BulkTest, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(InsertAt, MovesTheFollowingRecordsUpByOne) {
  const InsertCase& k = GetParam();
  std::vector<ordertest::Row> rows;
  for (int n = 1; n <= 200; ++n) rows.emplace_back("I" + std::to_string(n), std::to_string(n) + ".00");
  MakeTable(rows, {ordertest::Tag("NAME", "NAME", 'C', 10)});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  FillOrders(c);
  if (k.standOn == kRecNoAfterLast) {
    ASSERT_EQ(c->ops->SetToEnd(c), 0);
  } else if (k.standOn) {
    ASSERT_EQ(c->ops->SetToRecNo(c, k.standOn, nullptr), 0);
  }
  const std::string inserted = ordertest::Image(ordertest::Row("NEW", "0.50"));
  ASSERT_EQ(c->ops->InsertRecordAt(c, 0, reinterpret_cast<const uint8_t*>(inserted.data())), 0);
  EXPECT_EQ(c->currentRecNo, k.expectAt);
  DbfFile* f = c->file;
  ASSERT_EQ(f->recordCount, 201u);
  for (uint32_t n = 1; n <= 201; ++n) {
    uint8_t* r = nullptr;
    ASSERT_EQ(f->ops->ReadRecord(f, n, &r), 0);
    const std::string image(reinterpret_cast<char*>(r), 28);
    const std::string want = n == k.expectAt ? inserted : ordertest::Image(rows[n < k.expectAt ? n - 1 : n - 2]);
    EXPECT_EQ(image, want) << "record " << n;
  }
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")).size(), 201u);
  EXPECT_TRUE(IndexSound(c, OrderOf(c, "NAME")));
}

INSTANTIATE_TEST_SUITE_P(Places, InsertAt,
                         ::testing::Values(InsertCase{"InFrontOfTheFirst", 1, 1}, InsertCase{"BeforeTheFirst", 0, 1},
                                           InsertCase{"InTheMiddle", 77, 77}, InsertCase{"InFrontOfTheLast", 200, 200},
                                           InsertCase{"AfterTheLast", kRecNoAfterLast, 201}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkTest, InsertAtNeedsTheTableAlone) {
  MakeTable({ordertest::Row("ONE", "1.00")}, {});
  TableCursor* c = OpenOk("CUST.DBF", 0, 0);
  const std::string inserted = ordertest::Image(ordertest::Row("NEW", "0.50"));
  EXPECT_EQ(c->ops->InsertRecordAt(c, 0, reinterpret_cast<const uint8_t*>(inserted.data())), ErrExclusiveNeeded);
  EXPECT_EQ(c->file->recordCount, 1u);
}

}  // namespace
}  // namespace bulktest
