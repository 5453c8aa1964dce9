// A pack killed part-way, as a crash would end it: a child process packs and dies at a chosen
// write or exchange of files. Afterwards the table is the old one or the packed one, whole:
// its records and notes as one of the two, read by us and by the peers.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "abi/byte_order.h"
#include "bulk_fixture.h"
#include "storage/dbf/dbf_file.h"
#include "write_failure.h"

namespace bulktest {
namespace {

struct KillPoint {
  const char* name;
  const char* file;  // the file whose write or exchange ends the child
  uint64_t after;    // bytes written to it first; exchange: none
  bool exchange;
  bool packed;  // the table afterwards: the packed one, else the old one
};

class PackKill : public BulkTest, public ::testing::WithParamInterface<KillPoint> {
 protected:
  // Packs table in a child that dies at the point; false when the child did not die there.
  bool PackDying(const KillPoint& k, const char* table, uint16_t regenerate) {
    const pid_t child = fork();
    if (child == 0) {
      TableCursor* c = nullptr;
      if (Open(table, &c, 0, 1) != 0) _exit(2);
      if (k.exchange)
        host::KillBeforeExchange(k.file);
      else
        host::KillAtWriteAfter(k.file, k.after);
      c->ops->PackTable(c, regenerate);
      _exit(3);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_P(PackKill, LeavesTheOldTableOrTheNewOneWhole) {
  const KillPoint& k = GetParam();
  const std::vector<Doc> docs = SampleDocs();
  MakeDocs(kDocsLevel3, docs);
  ASSERT_TRUE(PackDying(k, "DOCS.DBF", 0)) << "the child was to die at " << k.name;
  const std::vector<Doc> want = k.packed ? Kept(docs) : docs;
  TableCursor* c = OpenOk("DOCS.DBF", 0, 1);
  EXPECT_EQ(Docs(c), want);
  ASSERT_EQ(Close(c), 0);
  if (k.packed) {
    EXPECT_TRUE(PeersRead(kDocsLevel3, want));
  }
  // What the child left beside the table is taken over by the next pack.
  c = OpenOk("DOCS.DBF", 0, 1);
  ASSERT_EQ(c->ops->PackTable(c, 0), 0);
  EXPECT_EQ(Docs(c), Kept(docs));
  ASSERT_EQ(Close(c), 0);
  EXPECT_TRUE(PeersRead(kDocsLevel3, Kept(docs)));
  EXPECT_FALSE(Exists("DOCS.$$D"));
  EXPECT_FALSE(Exists("DOCS.$$T"));
}

INSTANTIATE_TEST_SUITE_P(Points, PackKill,
                         ::testing::Values(KillPoint{"WritingTheMemoFile", "DOCS.$$T", 1200, false, false},
                                           KillPoint{"WritingTheRecords", "DOCS.$$D", 100, false, false},
                                           KillPoint{"WritingTheHeader", "DOCS.$$D", 8 * 21 + 50, false, false},
                                           KillPoint{"BeforeTheMemoFileIsExchanged", "DOCS.$$T", 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A table without memo file has one exchange; killed before it the old table stays, killed
// while its indexes are made again the packed one stands.
class PackKillIndexed : public PackKill {};

TEST_P(PackKillIndexed, LeavesTheOldTableOrTheNewOneWhole) {
  const KillPoint& k = GetParam();
  std::vector<ordertest::Row> rows;
  for (int n = 1; n <= 300; ++n) rows.emplace_back("K" + std::to_string(n), "1.00", n % 3 == 0);
  MakeTable(rows, {ordertest::Tag("NAME", "NAME", 'C', 10)});
  TableCursor* c = OpenOk("CUST.DBF", 0, 1);
  FillOrders(c);
  ASSERT_EQ(Close(c), 0);
  const cursortest::Bytes before = ReadFile("CUST.DBF");
  ASSERT_TRUE(PackDying(k, "CUST.DBF", 1)) << "the child was to die at " << k.name;
  if (!k.packed) {
    EXPECT_EQ(ReadFile("CUST.DBF"), before);
    return;
  }
  // The packed table, whole, whatever the child left of its index (which a rebuild makes again).
  const cursortest::Bytes after = ReadFile("CUST.DBF");
  const uint32_t header = LoadLe16(after.data() + 8);
  ASSERT_EQ(LoadLe32(after.data() + 4), 200u);
  ASSERT_EQ(after.size(), header + 200u * 28 + 1);
  EXPECT_EQ(after.back(), 0x1A);
  for (uint32_t n = 0; n < 200; ++n) {
    const std::string name(reinterpret_cast<const char*>(after.data()) + header + n * 28 + 1, 10);
    const uint32_t kept = n / 2 * 3 + n % 2 + 1;  // every third record was deleted
    EXPECT_EQ(after[header + n * 28], ' ');
    EXPECT_EQ(name.substr(0, name.find(' ')), "K" + std::to_string(kept));
  }
}

INSTANTIATE_TEST_SUITE_P(Points, PackKillIndexed,
                         ::testing::Values(KillPoint{"BeforeTheTableIsExchanged", "CUST.$$D", 0, true, false},
                                           KillPoint{"MakingTheIndexAgain", "CUST.MDX", 600, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bulktest
