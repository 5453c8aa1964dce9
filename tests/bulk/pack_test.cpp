// Pack and empty through a cursor: the records kept and their memo values in a rebuilt memo
// file of the table's own form, the indexes made again, the old memo file kept when the new
// one cannot be written, and the refusals while the table is shared.
#include <cstring>

#include "abi/byte_order.h"
#include "bulk_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "write_failure.h"

namespace bulktest {
namespace {

class PackForms : public BulkTest, public ::testing::WithParamInterface<DocsForm> {};

TEST_P(PackForms, KeepsTheRecordsNotDeletedWithTheirValues) {
  const DocsForm& form = GetParam();
  const std::vector<Doc> docs = SampleDocs();
  MakeDocs(form, docs);
  const size_t memoBefore = ReadFile(form.memoName).size();
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
  EXPECT_EQ(Docs(c), Kept(docs));
  uint16_t kind = 0;
  ASSERT_EQ(c->file->memo->ops->GetMemoInfo(c->file->memo, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, form.form == memotest::Form::Dbt3   ? kMemoKindLevel3
                  : form.form == memotest::Form::Dbt4 ? kMemoKindLevel4
                                                      : kMemoKindFpt);
  ASSERT_EQ(Close(c), 0);
  const cursortest::Bytes table = ReadFile("DOCS.DBF");
  EXPECT_EQ(table[0], form.level == 25 ? 0xF5 : form.level == 3 ? 0x83 : 0x8B) << "the version byte stays";
  EXPECT_EQ(LoadLe32(table.data() + 4), 8u);
  EXPECT_EQ(table.size(), LoadLe16(table.data() + 8) + 8u * 21 + 1);
  EXPECT_LT(ReadFile(form.memoName).size(), memoBefore) << "the deleted records' values are gone";
  EXPECT_FALSE(Exists("DOCS.$$D"));
  EXPECT_FALSE(Exists("DOCS.$$T"));
  EXPECT_TRUE(PeersRead(form, Kept(docs)));
  // The packed table opens again as it was left.
  TableCursor* again = OpenOk("DOCS.DBF");
  EXPECT_EQ(Docs(again), Kept(docs));
}

INSTANTIATE_TEST_SUITE_P(Forms, PackForms, ::testing::Values(kDocsLevel3, kDocsLevel4, kDocsFpt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulkTest, APackWithNothingDeletedKeepsEveryRecord) {
  std::vector<Doc> docs = SampleDocs();
  for (Doc& d : docs) d.deleted = false;
  MakeDocs(kDocsLevel4, docs);
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_EQ(Docs(c), docs);
}

// A report after every 500 records read and after the last: the message, " : ", the count.
TEST_F(BulkTest, APackReportsTheRecordsItHasRead) {
  std::vector<ordertest::Row> rows;
  for (int n = 1; n <= 1201; ++n) rows.emplace_back("P" + std::to_string(n), "1.00", n % 10 == 0);
  MakeTable(rows, {});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_EQ(c->file->recordCount, 1081u);
  ASSERT_EQ(progressTexts.size(), 3u);
  const char* counts[] = {" : 500", " : 1000", " : 1201"};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& text = progressTexts[i];
    ASSERT_GT(text.size(), std::strlen(counts[i]));
    EXPECT_EQ(text.substr(text.size() - std::strlen(counts[i])), counts[i]);
    EXPECT_GT(text.size(), std::strlen(counts[i]) + 1) << "the message comes first";
  }
}

// The memo file cannot be rebuilt: the pack still removes the deleted records, and the records
// kept still refer to their values in the old memo file, which stays as it was.
TEST_F(BulkTest, APackKeepsTheOldMemoFileWhenTheNewOneCannotBeWritten) {
  const std::vector<Doc> docs = SampleDocs();
  MakeDocs(kDocsLevel4, docs);
  const cursortest::Bytes memo = ReadFile("DOCS.DBT");
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  host::FailWritesAfter("DOCS.$$T", 700);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_TRUE(host::WriteFailureHappened());
  host::ClearWriteFailure();
  EXPECT_EQ(Docs(c), Kept(docs));
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(ReadFile("DOCS.DBT"), memo);
  EXPECT_FALSE(Exists("DOCS.$$T"));
}

// The new table file cannot be written: nothing of the table changes.
TEST_F(BulkTest, APackThatCannotWriteTheNewTableLeavesTheTable) {
  const std::vector<Doc> docs = SampleDocs();
  MakeDocs(kDocsLevel3, docs);
  const cursortest::Bytes table = ReadFile("DOCS.DBF"), memo = ReadFile("DOCS.DBT");
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  host::FailWritesAfter("DOCS.$$D", 100);
  EXPECT_EQ(c->ops->PackTable(c, 0), ErrWriteFailed);
  host::ClearWriteFailure();
  EXPECT_EQ(Docs(c), docs);
  ASSERT_EQ(Close(c), 0);
  EXPECT_EQ(ReadFile("DOCS.DBF"), table);
  EXPECT_EQ(ReadFile("DOCS.DBT"), memo);
  EXPECT_FALSE(Exists("DOCS.$$D"));
  EXPECT_FALSE(Exists("DOCS.$$T"));
}

// A copy that an interrupted pack left beside the table is not the table's: the next pack
// claims the name again.
TEST_F(BulkTest, APackReplacesWhatAnInterruptedOneLeft) {
  MakeDocs(kDocsLevel3, SampleDocs());
  WriteFile("DOCS.$$D", cursortest::Bytes(10, 'x'));
  WriteFile("DOCS.$$T", cursortest::Bytes(10, 'y'));
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_EQ(Docs(c), Kept(SampleDocs()));
  EXPECT_FALSE(Exists("DOCS.$$D"));
}

// Pack and empty with a production index of three tags: the tags hold the keys of the
// records left, in key order, by the driver's check and the independent one.
TEST_F(BulkTest, PackAndEmptyMakeEveryTagAgain) {
  std::vector<ordertest::Row> rows;
  for (int n = 1; n <= 900; ++n)
    rows.emplace_back("C" + std::to_string((n * 37) % 1000), std::to_string(n % 50) + ".25", n % 4 == 1,
                      "2026" + std::string(n % 12 < 9 ? "0" : "") + std::to_string(n % 12 + 1) + "15");
  MakeTable(rows, {ordertest::Tag("NAME", "NAME", 'C', 10), ordertest::Tag("AMOUNT", "AMOUNT", 'N', 12),
                   ordertest::Tag("DAY", "DAY", 'D', 8)});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  FillOrders(c);
  ASSERT_EQ(c->ops->PackTable(c, 1), 0);
  EXPECT_EQ(c->file->recordCount, 675u);
  for (const char* tag : {"NAME", "AMOUNT", "DAY"}) {
    EXPECT_EQ(TagRecords(OrderOf(c, tag)).size(), 675u) << tag;
    EXPECT_TRUE(IndexSound(c, OrderOf(c, tag))) << tag;
  }
  ASSERT_EQ(Close(c), 0);
  EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));

  c = OpenOk("CUST.DBF", 0, 1);
  ASSERT_EQ(c->ops->EmptyTable(c), 0);
  for (const char* tag : {"NAME", "AMOUNT", "DAY"}) {
    EXPECT_TRUE(TagRecords(OrderOf(c, tag)).empty()) << tag;
    EXPECT_TRUE(IndexSound(c, OrderOf(c, tag))) << tag;
  }
  ASSERT_EQ(Close(c), 0);
  const cursortest::Bytes table = ReadFile("CUST.DBF");
  EXPECT_EQ(LoadLe32(table.data() + 4), 0u);
  EXPECT_EQ(table.size(), LoadLe16(table.data() + 8) + 1u);
  EXPECT_EQ(table.back(), 0x1A);
  EXPECT_TRUE(PeerSound("CUST.MDX", "CUST.DBF"));
}

// Empty leaves the header and its end byte, and an empty memo file of the table's form.
TEST_F(BulkTest, EmptyLeavesTheHeaderAndAnEmptyMemoFile) {
  MakeDocs(kDocsLevel4, SampleDocs());
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  ASSERT_EQ(c->ops->EmptyTable(c), 0);
  EXPECT_EQ(c->file->recordCount, 0u);
  uint8_t record[21];
  EXPECT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), ErrEndOfTable);
  ASSERT_EQ(Close(c), 0);
  const cursortest::Bytes table = ReadFile("DOCS.DBF");
  EXPECT_EQ(table.size(), LoadLe16(table.data() + 8) + 1u);
  EXPECT_EQ(ReadFile("DOCS.DBT").size(), 512u) << "the header block alone";
  EXPECT_TRUE(PeersRead(kDocsLevel4, {}));
}

TEST_F(BulkTest, PackAndEmptyNeedTheTableAlone) {
  MakeDocs(kDocsLevel3, SampleDocs());
  TableCursor* shared = OpenOk("DOCS.DBF", 0, 0);
  EXPECT_EQ(shared->ops->PackTable(shared, 0), ErrExclusiveNeeded);
  EXPECT_EQ(shared->ops->EmptyTable(shared), ErrTableShared);
  ASSERT_EQ(Close(shared), 0);
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  Keep(clone);
  EXPECT_EQ(c->ops->PackTable(c, 0), ErrTableShared);
  EXPECT_EQ(c->ops->EmptyTable(c), ErrTableShared);
  ASSERT_EQ(Close(clone), 0);
  EXPECT_EQ(Docs(c), SampleDocs()) << "nothing changed";
}

}  // namespace
}  // namespace bulktest
