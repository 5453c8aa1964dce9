// A write that fails part-way, as on a full disk, in each file a record change writes: the
// table's record and header, the memo file and the index's nodes. The change answers the
// failure with the file's path, and the files reopen: the table with the record count and the
// records as they were, its index whole, or marked out of date when its own nodes could not
// be written.
#include "write_failure.h"

#include <cstring>

#include "abi/byte_order.h"
#include "error_stack.h"
#include "order_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"

namespace ordertest::write_failure_test {
namespace {

using cursortest::Bytes;

constexpr uint16_t kNote = 3;
constexpr uint16_t kRecordLength = 1 + 10 + 8 + 10;

const uint8_t* Raw(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Row(const std::string& name, const std::string& amount) {
  std::string r = " " + name;
  r.resize(11, ' ');
  r += std::string(8 - amount.size(), ' ') + amount;
  r += std::string(10, ' ');
  return r;
}

enum class Change { Append, Modify, Delete, AppendMemo, ModifyMemo };

struct Case {
  const char* name;
  Change change;
  const char* file;  // the file whose writes fail
  uint64_t after;    // bytes written before the failure
};

class WriteFailureTest : public OrderTest, public ::testing::WithParamInterface<Case> {
 protected:
  // DOCS.DBF at level 4: NAME C(10), AMOUNT N(8,2), NOTE M, with two records (the first with a
  // note), its level-4 DBT and a production index of NAME and AMOUNT.
  void SetUp() override {
    OrderTest::SetUp();
    WriteTable("DOCS.DBF",
               {{"NAME", PhysCharacter, 10, 0, 0}, {"AMOUNT", PhysNumeric, 8, 2, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, 0,
               1, 4);
    ASSERT_EQ(CreateDbt4File(Path("DOCS.DBT").c_str(), "DOCS", 512, 0), 0);
    const std::string path = Path("DOCS.MDX");
    NewMdxFile file{path.c_str(), "DOCS", 2, true, 0, 0};
    ASSERT_EQ(AddMdxTag(file, Tag("NAME", "NAME", 'C', 10)), 0);
    ASSERT_EQ(AddMdxTag(file, Tag("AMOUNT", "AMOUNT", 'N', 12)), 0);
    // The fields the tags key carry the tag flag in their descriptors.
    Bytes table = ReadFile("DOCS.DBF");
    table[32 + 31] = table[64 + 31] = 1;
    WriteFile("DOCS.DBF", table);
    TableCursor* c = OpenOk("DOCS.DBF");
    ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Row("FIRST", "1.00")), 0), 0);
    ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Row("SECOND", "2.00")), 0), 0);
    ASSERT_EQ(WriteNote(c, 1, "the first note"), 0);
    ASSERT_EQ(Close(c), 0);
  }
  void TearDown() override {
    host::ClearWriteFailure();
    OrderTest::TearDown();
  }
  Bytes Record(TableCursor* c, uint32_t n) {
    Bytes record(kRecordLength, 0);
    EXPECT_EQ(c->ops->GetRecordAt(c, &n, 0, record.data(), nullptr), 0);
    return record;
  }
  Result Edit(TableCursor* c, Bytes& record, const std::string& value) {
    if (Result r = c->ops->OpenBlob(c, record.data(), kNote, 0)) return r;
    Result r = c->ops->TruncateBlob(c, record.data(), kNote, 0);
    if (r == 0) r = c->ops->PutBlob(c, record.data(), kNote, 0, static_cast<uint32_t>(value.size()), value.data());
    return r;
  }
  Result WriteNote(TableCursor* c, uint32_t n, const std::string& value) {
    Bytes record = Record(c, n);
    Result r = Edit(c, record, value);
    if (r == 0) r = c->ops->ModifyRecord(c, n, record.data(), 0, 0);
    static_cast<void>(c->ops->FreeBlob(c, record.data(), kNote));
    return r;
  }
  std::string Note(TableCursor* c, uint32_t n) { return cursortest::BlobValueOf(c, Record(c, n), kNote); }
  // The change the case makes, with writes to its file failing.
  Result MakeChange(TableCursor* c, const Case& k) {
    host::FailWritesAfter(k.file, k.after);
    switch (k.change) {
      case Change::Append: return c->ops->InsertRecord(c, 0, Raw(Row("THIRD", "3.00")), 0);
      case Change::Modify: return c->ops->ModifyRecord(c, 2, Raw(Row("CHANGED", "9.00")), 0, 0);
      case Change::Delete: return c->ops->DeleteRecord(c, 2, nullptr);
      case Change::AppendMemo: {
        const std::string row = Row("THIRD", "3.00");
        Bytes record(row.begin(), row.end());
        Result r = Edit(c, record, std::string(3000, 'n'));
        if (r == 0) r = c->ops->InsertRecord(c, 0, record.data(), 0);
        static_cast<void>(c->ops->FreeBlob(c, record.data(), kNote));
        return r;
      }
      case Change::ModifyMemo: return WriteNote(c, 1, std::string(3000, 'm'));
    }
    return 0;
  }
};

TEST_P(WriteFailureTest, TheChangeFailsWithTheFileAndTheFilesReopen) {
  const Case& k = GetParam();
  TableCursor* c = OpenOk("DOCS.DBF");
  host::ClearReportedErrors();
  EXPECT_EQ(MakeChange(c, k), ErrWriteFailed);
  EXPECT_TRUE(host::WriteFailureHappened());
  const std::vector<host::ReportedError> errors = host::ReportedErrors();
  ASSERT_FALSE(errors.empty());
  bool named = false;
  for (const host::ReportedError& e : errors) named = named || e.text == Path(k.file);
  EXPECT_TRUE(named) << "the failure names " << k.file << ", last " << errors.back().text;
  host::ClearWriteFailure();
  const bool indexFailed = std::strcmp(k.file, "DOCS.MDX") == 0;
  if (indexFailed) {
    // The table goes on taking changes; the index that could not follow takes no keys.
    EXPECT_EQ(c->ops->ModifyRecord(c, 1, Raw(Row("LATER", "1.00")), 0, 0), 0);
  }
  static_cast<void>(Close(c));

  AnswerPrompts();
  prompt_.choice = 1;  // an index marked out of date: open read-only
  c = OpenOk("DOCS.DBF");
  ASSERT_NE(c, nullptr);
  uint32_t count = 0;
  ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::memcmp(Record(c, 2).data(), Raw(Row("SECOND", "2.00")), kRecordLength), 0);
  EXPECT_EQ(Note(c, 1), "the first note");
  if (indexFailed) {
    EXPECT_EQ(prompt_.calls, 1) << "the index could not be written: it is out of date";
  } else {
    EXPECT_EQ(prompt_.calls, 0);
    EXPECT_TRUE(IndexSound(c, c->orders));
    ASSERT_EQ(Close(c), 0);
    EXPECT_TRUE(PeerSound("DOCS.MDX", "DOCS.DBF"));
  }
}

// Record writes fail in the record itself, at the end-of-file byte after it, or at the header
// that follows; memo writes in the value or the free list; index writes at the first node.
INSTANTIATE_TEST_SUITE_P(Paths, WriteFailureTest,
                         ::testing::Values(Case{"AppendRecord", Change::Append, "DOCS.DBF", 0},
                                           Case{"AppendRecordHalf", Change::Append, "DOCS.DBF", kRecordLength / 2},
                                           Case{"AppendEndOfFile", Change::Append, "DOCS.DBF", kRecordLength},
                                           Case{"AppendHeader", Change::Append, "DOCS.DBF", kRecordLength + 1},
                                           Case{"ModifyRecord", Change::Modify, "DOCS.DBF", 0},
                                           Case{"DeleteRecord", Change::Delete, "DOCS.DBF", 0},
                                           Case{"AppendMemo", Change::AppendMemo, "DOCS.DBT", 0},
                                           Case{"AppendMemoHalf", Change::AppendMemo, "DOCS.DBT", 1000},
                                           Case{"ModifyMemo", Change::ModifyMemo, "DOCS.DBT", 0},
                                           Case{"AppendIndex", Change::Append, "DOCS.MDX", 0},
                                           Case{"ModifyIndex", Change::Modify, "DOCS.MDX", 0},
                                           Case{"ModifyIndexHalf", Change::Modify, "DOCS.MDX", 300}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A table held exclusively keeps its records in the cache until it is written back: a flush
// or close that cannot write them marks the index, which holds their keys, out of date.
class WriteBackFailureTest : public WriteFailureTest {
 protected:
  void WriteBackFails(bool flush) {
    TableCursor* c = OpenOk("DOCS.DBF", 0, kShareExclusive);
    ASSERT_EQ(c->ops->InsertRecord(c, 0, Raw(Row("THIRD", "3.00")), 0), 0);
    host::FailWritesAfter("DOCS.DBF", 0);
    EXPECT_EQ(flush ? c->ops->FlushTable(c, 0) : Close(c), ErrWriteFailed);
    host::ClearWriteFailure();
    if (flush) static_cast<void>(Close(c));
    AnswerPrompts();
    prompt_.choice = 1;
    c = OpenOk("DOCS.DBF");
    // After a failed flush the close writes the cached records once the disk takes them.
    uint32_t count = 0;
    ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
    EXPECT_EQ(count, flush ? 3u : 2u);
    EXPECT_EQ(std::memcmp(Record(c, 2).data(), Raw(Row("SECOND", "2.00")), kRecordLength), 0);
    EXPECT_EQ(prompt_.calls, 1) << "the index is out of date";
  }
};

TEST_F(WriteBackFailureTest, AtAFlush) { WriteBackFails(true); }
TEST_F(WriteBackFailureTest, AtTheClose) { WriteBackFails(false); }

}  // namespace
}  // namespace ordertest::write_failure_test
