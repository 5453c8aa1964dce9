// Nodes written by other programs may hold old entries past their trailing pointer. Record
// changes through orval (a range of keys moved by an SQL update, single records changed,
// records appended) rewrite such nodes: every node the driver changed has a clean tail, and
// orval index check and the independent checker find the files sound against their tables.
#include <algorithm>
#include <cstring>

#include "abi/byte_order.h"
#include "index_fixture.h"
#include "run_orval.h"
#include "storage/index/mdx_format.h"

namespace indextest {
namespace {

using namespace mdx;

struct NodeTail {
  uint32_t page;
  uint32_t tail;  // the first byte after the trailing pointer, within the block
};

// Every node of every tag of an MDX image, walked down from the tag roots.
std::vector<NodeTail> TreeNodes(const Bytes& b) {
  std::vector<NodeTail> nodes;
  const uint16_t blockSize = LoadLe16(b.data() + kBlockSize);
  for (uint32_t tag = 1; tag <= b[kTagsInUse]; ++tag) {
    const uint32_t headerPage = LoadLe32(b.data() + kTagTableOffset + tag * kTagEntrySize + kEntryHeaderPage);
    if ((headerPage + 1) * size_t{kPageSize} > b.size()) {
      ADD_FAILURE() << "tag " << tag << ": header page " << headerPage << " off the file";
      continue;
    }
    const uint8_t* header = b.data() + headerPage * size_t{kPageSize};
    const uint16_t entrySize = LoadLe16(header + kTagEntrySizeField);
    std::vector<uint32_t> pending{LoadLe32(header + kTagRootPage)};
    while (!pending.empty()) {
      const uint32_t page = pending.back();
      pending.pop_back();
      if (page * size_t{kPageSize} + blockSize > b.size()) {
        ADD_FAILURE() << "node " << page << " off the file";
        continue;
      }
      const uint8_t* node = b.data() + page * size_t{kPageSize};
      const uint32_t n = LoadLe16(node + kNodeCount);
      const uint32_t trailing = kNodeFirstEntry + n * entrySize;
      nodes.push_back({page, trailing + 4});
      if (LoadLe32(node + trailing) == 0) continue;
      for (uint32_t i = 0; i <= n; ++i) pending.push_back(LoadLe32(node + kNodeFirstEntry + i * entrySize));
    }
  }
  return nodes;
}

class ForeignTailTest : public ::testing::Test {
 protected:
  void ExpectSound(const std::string& table, const std::string& index, const char* when) {
    const OrvalRun check = RunOrval({"index", "check", dir_.File(table)}, dir_);
    EXPECT_EQ(check.status, 0) << when << "\n" << check.out << check.err;
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {dir_.File(index), "--dbf", dir_.File(table)}, dir_, &out, &err), 0)
        << when << "\n"
        << out << err;
  }
  // Runs a command that changes the index at path: every node that differs from *before has a
  // clean tail. *before becomes the new image; *changed counts the nodes that differed.
  void ChangeIndex(const std::vector<std::string>& args, const std::string& path, Bytes* before, int* changed) {
    const OrvalRun run = RunOrval(args, dir_);
    ASSERT_EQ(run.status, 0) << args[0] << " " << args.back() << "\n" << run.out << run.err;
    const Bytes after = ReadFile(path);
    const uint16_t blockSize = LoadLe16(after.data() + kBlockSize);
    for (const NodeTail& n : TreeNodes(after)) {
      const size_t start = n.page * size_t{kPageSize};
      if (start + blockSize <= before->size() &&
          std::memcmp(after.data() + start, before->data() + start, blockSize) == 0)
        continue;
      ++*changed;
      const uint8_t* tail = after.data() + start + n.tail;
      const uint8_t* end = after.data() + start + blockSize;
      EXPECT_EQ(std::count(tail, end, 0), end - tail)
          << "node " << n.page << " after " << args[0] << " " << args.back();
    }
    *before = after;
  }
  testenv::TempDir dir_;
};

TEST_F(ForeignTailTest, ChangedNodesLoseTheOldEntriesPastTheirTrailingPointer) {
  struct Case {
    const char* table;
    const char* index;
    const char* sql;                  // changes the keys of a range of records
    std::vector<std::string> change;  // for records 1..8, with # the record number
    const char* csvHeader;
    std::string csvRow;  // 40 rows, with # the row number
  };
  const Case cases[] = {
      {"STAFF.DBF",
       "STAFF.MDX",
       "UPDATE STAFF SET SALARY = SALARY + 100000, CITY = 'Zug' WHERE rowid <= 80",
       {"NAME=Aaron #", "DEPT=Q#"},
       "NAME,CITY,DEPT,SALARY",
       "Mann #,Leeds,DEV,60000.00"},
      {"ORDERS.DBF",
       "ORDERS.MDX",
       "UPDATE ORDERS SET AMOUNT = AMOUNT + 5000, STATUS = 'O' WHERE rowid <= 70",
       {"CUSTOMER=Aardvark #", "ORDNO=#"},
       "ORDNO,CUSTOMER,AMOUNT,STATUS",
       "5#,Mann,1500.00,O"},
      {"PARTS.DBF",
       "PARTS.MDX",
       "UPDATE PARTS SET PRICE = PRICE + 10, QTY = -1 WHERE rowid <= 20",
       {"PARTNO=A#", "DESCR=Aa #"},
       "PARTNO,DESCR,PRICE,QTY",
       "Z#,Bolt,1.50,3"},
  };
  auto fill = [](std::string text, int number) {
    for (size_t at; (at = text.find('#')) != std::string::npos;) text.replace(at, 1, std::to_string(number));
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::string from = testenv::FixturesDir() + "/index/";
    WriteFile(dir_.File(c.table), ReadFile(from + c.table));
    // Old entries past every trailing pointer, as another program may leave them.
    Bytes dirty = ReadFile(from + c.index);
    const uint16_t blockSize = LoadLe16(dirty.data() + kBlockSize);
    for (const NodeTail& n : TreeNodes(dirty))
      std::memset(dirty.data() + n.page * size_t{kPageSize} + n.tail, 0xA5, blockSize - n.tail);
    WriteFile(dir_.File(c.index), dirty);
    ExpectSound(c.table, c.index, "before the changes");

    const std::string index = dir_.File(c.index);
    int changed = 0;
    ChangeIndex({"sql", dir_.path(), c.sql}, index, &dirty, &changed);
    for (int record = 1; record <= 8; ++record) {
      std::vector<std::string> args = {"update", dir_.File(c.table), std::to_string(record)};
      for (const std::string& field : c.change) args.push_back(fill(field, record));
      ChangeIndex(args, index, &dirty, &changed);
    }
    std::string csv = std::string(c.csvHeader) + "\n";
    for (int row = 1; row <= 40; ++row) csv += fill(c.csvRow, row) + "\n";
    WriteFile(dir_.File("ROWS.CSV"), Bytes(csv.begin(), csv.end()));
    ChangeIndex({"append", dir_.File(c.table), "--csv", dir_.File("ROWS.CSV")}, index, &dirty, &changed);
    ExpectSound(c.table, c.index, "after the changes");
    EXPECT_GT(changed, 0);
  }
}

}  // namespace
}  // namespace indextest
