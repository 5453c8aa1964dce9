// Another program changing the table: appended records become visible once the count is read
// again from the header, and a reread shows changed records.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "abi/byte_order.h"
#include "cursor/navigation.h"
#include "navigation_fixture.h"
#include "storage/dbf/dbf_format.h"

namespace navtest {
namespace {

using OtherProcessTest = NavigationTest;
using List = std::vector<uint32_t>;

// Runs body in a child process and waits for it; the child's gtest state is not reported back,
// so it exits non-zero on failure.
void InChild(const std::function<bool()>& body) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(OtherProcessTest, ARecordAppendedElsewhereIsFoundPastTheOldCount) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(WalkForward(c).size(), 3u);
  ASSERT_EQ(c->ops->SetToRecNo(c, 3, nullptr), 0);
  InChild([this] {
    AppendRaw("T.DBF");
    return !::testing::Test::HasFailure();
  });
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 4u);
  uint32_t count = 0;
  ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), ErrEndOfTable);
}

TEST_F(OtherProcessTest, PriorFromTheEndStartsAtTheCurrentCount) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  InChild([this] {
    AppendRaw("T.DBF");
    return !::testing::Test::HasFailure();
  });
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 3u);
}

TEST_F(OtherProcessTest, ARereadShowsARecordChangedElsewhere) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->ops->SetToRecNo(c, 2, nullptr), 0);
  uint8_t record[28];
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, nullptr), 0);
  InChild([this] {
    PatchDeleteFlag("T.DBF", 2, '*');
    return !::testing::Test::HasFailure();
  });
  ASSERT_EQ(c->ops->RereadTable(c), 0);
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrRecordDeleted);
}

TEST_F(OtherProcessTest, ADamagedCountWrittenElsewhereIsReportedNotRead) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  InChild([this] {
    Bytes file = ReadFile("T.DBF");
    StoreLe32(file.data() + dbf::kRecordCount, 0xFFFFFFF0u);
    std::FILE* f = std::fopen(Path("T.DBF").c_str(), "r+b");
    bool ok = f && std::fwrite(file.data(), 1, 8, f) == 8;
    if (f) std::fclose(f);
    return ok;
  });
  ASSERT_EQ(c->ops->SetToRecNo(c, 3, nullptr), 0);
  uint8_t record[28];
  EXPECT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), ErrFileCorrupt);
  uint32_t count = 0;
  EXPECT_NE(c->ops->CountVisibleRecords(c, &count), 0);
}

// Another program has raised the header's count but not yet written the record: the walks, the
// counts and a read by number find the records the file holds, and the new one once it is
// there. It is never read as a blank record.
TEST_F(OtherProcessTest, ARecordNotYetWrittenIsNotThereYet) {
  WriteNumbered("T.DBF", 4, {2});
  const Bytes whole = ReadFile("T.DBF");
  Bytes ahead = whole;
  ahead.resize(ahead.size() - 1 - 28 + 5);  // the fourth record begun, the end-of-file byte not yet
  WriteFile("T.DBF", ahead);
  for (uint16_t includeDeleted : {0, 1}) {
    TableCursor* c = OpenWith("T.DBF", includeDeleted);
    ASSERT_NE(c, nullptr);
    const List three = includeDeleted ? List{1, 2, 3} : List{1, 3};
    Result end = 0;
    EXPECT_EQ(WalkForward(c, &end), three) << includeDeleted;
    EXPECT_EQ(end, ErrEndOfTable);
    EXPECT_EQ(WalkBackward(c), List(three.rbegin(), three.rend())) << includeDeleted;
    uint32_t count = 0;
    ASSERT_EQ(c->ops->GetRecordCount(c, &count), 0);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
    EXPECT_EQ(count, three.size());
    const uint32_t four = 4;
    uint8_t record[28];
    EXPECT_EQ(c->ops->GetRecordAt(c, &four, 0, record, nullptr), ErrEndOfTable);
  }
  WriteFile("T.DBF", whole);
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(WalkForward(c), (List{1, 3, 4}));
}

// The file is cut while a cursor walks it: the walk ends after the last whole record, and a walk
// back from the end starts there.
TEST_F(OtherProcessTest, AFileCutWhileWalkedEndsAtTheCut) {
  WriteNumbered("T.DBF", 400);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  uint8_t record[28];
  for (uint32_t n = 1; n <= 10; ++n) ASSERT_EQ(c->ops->GetNextRecord(c, 0, record, nullptr), 0);
  const Bytes file = ReadFile("T.DBF");
  const uint32_t headerLength = LoadLe16(file.data() + dbf::kHeaderLength);
  ASSERT_EQ(truncate(Path("T.DBF").c_str(), headerLength + 300 * 28 + 14), 0);
  ASSERT_EQ(c->ops->RereadTable(c), 0);
  List rest;
  Result r;
  while ((r = c->ops->GetNextRecord(c, 0, record, nullptr)) == 0) rest.push_back(NumberOf(record));
  EXPECT_EQ(r, ErrEndOfTable);
  ASSERT_EQ(rest.size(), 290u);
  EXPECT_EQ(rest.front(), 11u);
  EXPECT_EQ(rest.back(), 300u);
  EXPECT_EQ(c->currentRecNo, kRecNoAfterLast);
  ASSERT_EQ(c->ops->GetPriorRecord(c, 0, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 300u);
}

TEST_F(OtherProcessTest, ATemporaryTableHasNothingToReread) {
  WriteNumbered("T.DBF", 3);
  TableCursor* c = OpenOk("T.DBF", 0, 0, 0, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ops->RereadTable(c), 0);
}

}  // namespace
}  // namespace navtest
