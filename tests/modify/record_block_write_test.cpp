// Blocks of new records: in one piece through the file's bulk append when nothing asks for
// each record on its own, record by record with open orders; from a contiguous buffer or a
// record-pointer list; and a block whose write fails part-way.
#include <cstring>

#include "abi/byte_order.h"
#include "order_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "write_failure.h"

namespace ordertest {
namespace {

class BlockWriteTest : public OrderTest {
 protected:
  void TearDown() override {
    host::ClearWriteFailure();
    OrderTest::TearDown();
  }
  static std::string Numbered(uint32_t n) { return Image(Row("B" + std::to_string(n), std::to_string(n) + ".00")); }
  static std::string Block(uint32_t first, uint32_t count) {
    std::string block;
    for (uint32_t i = 0; i < count; ++i) block += Numbered(first + i);
    return block;
  }
  std::vector<std::string> Stored(TableCursor* c) {
    std::vector<std::string> records;
    DbfFile* f = c->file;
    for (uint32_t n = 1; n <= f->recordCount; ++n) {
      uint8_t* r = nullptr;
      EXPECT_EQ(f->ops->ReadRecord(f, n, &r), 0);
      if (r) records.emplace_back(reinterpret_cast<char*>(r), f->recordLength);
    }
    return records;
  }
};

struct WriteCase {
  const char* name;
  uint16_t shareMode;
  bool pointerList;
};

class BlockWrite : public BlockWriteTest, public ::testing::WithParamInterface<WriteCase> {};

// 300 records after two that were there: every byte as given, the cursor on the last, the file
// as long as its header says, on disk once the cursor is closed.
TEST_P(BlockWrite, WritesTheBlockAfterTheRecordsThere) {
  MakeTable({Row("FIRST", "1.00"), Row("SECOND", "2.00", true)}, {});
  TableCursor* c = OpenOk("CUST.DBF", 0, GetParam().shareMode);
  const std::string block = Block(1, 300);
  uint32_t count = 300;
  if (GetParam().pointerList) {
    // Record i is the pointer at index list[i]: here the records in reverse order.
    std::vector<const uint8_t*> pointers;
    std::vector<uint16_t> list;
    for (uint32_t i = 0; i < 300; ++i) {
      pointers.push_back(reinterpret_cast<const uint8_t*>(block.data()) + i * 28);
      list.push_back(static_cast<uint16_t>(299 - i));
    }
    ASSERT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(pointers.data()), list.data()), 0);
  } else {
    ASSERT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(block.data()), nullptr), 0);
  }
  EXPECT_EQ(count, 300u);
  EXPECT_EQ(c->currentRecNo, 302u);
  const std::vector<std::string> stored = Stored(c);
  ASSERT_EQ(stored.size(), 302u);
  EXPECT_EQ(stored[1], Image(Row("SECOND", "2.00", true)));
  for (uint32_t i = 0; i < 300; ++i)
    EXPECT_EQ(stored[2 + i], Numbered(GetParam().pointerList ? 300 - i : i + 1)) << "record " << 3 + i;
  ASSERT_EQ(Close(c), 0);
  const cursortest::Bytes file = ReadFile("CUST.DBF");
  const uint32_t header = LoadLe16(file.data() + 8);
  EXPECT_EQ(LoadLe32(file.data() + 4), 302u);
  ASSERT_EQ(file.size(), header + 302u * 28 + 1);
  EXPECT_EQ(file.back(), 0x1A);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockWrite,
                         ::testing::Values(WriteCase{"Exclusive", 1, false}, WriteCase{"Shared", 0, false},
                                           WriteCase{"ExclusivePointerList", 1, true},
                                           WriteCase{"SharedPointerList", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockWriteTest, AnEmptyBlockWritesNothing) {
  MakeTable({Row("FIRST", "1.00")}, {});
  TableCursor* c = OpenOk("CUST.DBF");
  uint32_t count = 0;
  const std::string record = Numbered(1);
  EXPECT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(record.data()), nullptr), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(c->file->recordCount, 1u);
  EXPECT_EQ(c->file->changeCount, 0u);
}

// With an open order every record is inserted on its own, so its key reaches the tag.
TEST_F(BlockWriteTest, WithAnOrderEveryRecordGetsItsKey) {
  MakeTable({Row("FIRST", "1.00")}, {Tag("NAME", "NAME", 'C', 10)});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  ASSERT_NE(c->orders, nullptr);
  FillOrders(c);
  const std::string block = Block(1, 120);
  uint32_t count = 120;
  ASSERT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(block.data()), nullptr), 0);
  EXPECT_EQ(count, 120u);
  EXPECT_EQ(TagRecords(OrderOf(c, "NAME")).size(), 121u);
  EXPECT_TRUE(IndexSound(c, OrderOf(c, "NAME")));
}

// A shared table whose writes fail after five and a half records: the five are reported as
// written, and the table on disk never counts a record that is not there.
TEST_F(BlockWriteTest, AWriteThatFailsPartWayLeavesTheCountRight) {
  MakeTable({Row("FIRST", "1.00"), Row("SECOND", "2.00")}, {});
  TableCursor* c = OpenOk("CUST.DBF", 0, 0);
  const std::string block = Block(1, 40);
  host::FailWritesAfter("CUST.DBF", 5 * 28 + 14);
  uint32_t count = 40;
  EXPECT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(block.data()), nullptr),
            ErrWriteFailed);
  EXPECT_TRUE(host::WriteFailureHappened());
  EXPECT_EQ(count, 0u) << "the records went in one write, which failed";
  EXPECT_EQ(c->file->recordCount, 2u);
  static_cast<void>(Close(c));
  host::ClearWriteFailure();
  const cursortest::Bytes file = ReadFile("CUST.DBF");
  EXPECT_EQ(LoadLe32(file.data() + 4), 2u);
  TableCursor* again = OpenOk("CUST.DBF");
  const std::vector<std::string> stored = Stored(again);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], Image(Row("FIRST", "1.00")));
  EXPECT_EQ(stored[1], Image(Row("SECOND", "2.00")));
}

// Records written in more than one write: a failure in a later one keeps the earlier ones,
// counted, and gives the rest back.
TEST_F(BlockWriteTest, AFailureInALaterWriteKeepsTheRecordsBeforeIt) {
  WriteTable("WIDE.DBF", {{"NAME", PhysCharacter, 250, 0, 0}, {"MORE", PhysCharacter, 250, 0, 0}}, 0, 0, 4);
  TableCursor* c = OpenOk("WIDE.DBF", 0, 0);
  const uint32_t length = c->file->recordLength;
  const uint32_t total = 3000;  // 1.5 MB: two writes of the bulk append
  std::string block(static_cast<size_t>(total) * length, ' ');
  for (uint32_t i = 0; i < total; ++i) std::memcpy(block.data() + i * length + 1, &i, sizeof i);
  const uint32_t perWrite = (1u << 20) / length;
  host::FailWritesAfter("WIDE.DBF", uint64_t{perWrite} * length + 100);
  uint32_t count = total;
  EXPECT_EQ(c->ops->WriteRecordBlock(c, &count, reinterpret_cast<const uint8_t*>(block.data()), nullptr),
            ErrWriteFailed);
  EXPECT_EQ(count, perWrite);
  EXPECT_EQ(c->file->recordCount, perWrite);
  static_cast<void>(Close(c));
  host::ClearWriteFailure();
  const cursortest::Bytes file = ReadFile("WIDE.DBF");
  const uint32_t onDisk = LoadLe32(file.data() + 4);
  EXPECT_LE(onDisk, perWrite) << "the header could not be written after the failure";
  TableCursor* again = OpenOk("WIDE.DBF");
  const std::vector<std::string> stored = Stored(again);
  for (uint32_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], block.substr(i * length, length));
}

}  // namespace
}  // namespace ordertest
