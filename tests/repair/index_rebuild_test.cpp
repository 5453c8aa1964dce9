// The rebuild of a production index that cannot be used: every tag made again, and filled from
// the table's records, from the tag definitions of the damaged MDX file itself or of the CDX
// file beside the table. The new index passes the independent checker and the table opens
// again without a question; a rebuild that cannot read definitions, or fails on the way, leaves
// the files as they were.
#include <algorithm>
#include <filesystem>

#include "abi/byte_order.h"
#include "cursor/index_order.h"
#include "cursor/production_index.h"
#include "cursor_fixture.h"
#include "expr/expr_globals.h"
#include "file_bytes.h"
#include "frame/driver_globals.h"
#include "run_orval.h"
#include "storage/index/mdx_format.h"
#include "write_failure.h"

namespace cursortest {
namespace {

constexpr uint16_t kChoiceRebuild = 3;

using Names = std::vector<std::string>;

const Names kCustomerTags = {"BALANCE", "CITYNAME", "DEBTORS", "JOINED", "NAME", "UNAME"};
const Names kOrdersTags = {"AMOUNT", "BIGCUST", "CUSTUP", "OPENORD", "ORDNO", "SHIPPED", "STATUS"};

struct Rebuild {
  const char* name;
  const char* table;       // in tests/fixtures
  const char* beside;      // a file put beside the table as TABLE.<ext>
  const char* besideAs;    // its extension there
  void (*damage)(Bytes&);  // applied to that file
  Result result;
  const Names* tags;  // the orders the cursor has after a rebuild, by name
};

void OtherLanguageDriver(Bytes& mdx) { mdx[mdx::kLanguageId] = 0x37; }
void MarkedIncomplete(Bytes& mdx) { mdx[mdx::kIncompleteFlag] = 1; }
// The first tag marked for rebuild, as a fill that failed leaves it.
void TagOutOfDate(Bytes& mdx) {
  const uint32_t page = LoadLe32(mdx.data() + mdx::kTagTableOffset + mdx::kTagEntrySize + mdx::kEntryHeaderPage);
  mdx[page * mdx::kPageSize + mdx::kTagRebuild] = 1;
}
// The first tag's root node counts more keys than a node holds: the open cannot take the tag in.
void RootOverCapacity(Bytes& mdx) {
  const uint32_t page = LoadLe32(mdx.data() + mdx::kTagTableOffset + mdx::kTagEntrySize + mdx::kEntryHeaderPage);
  const uint32_t root = LoadLe32(mdx.data() + page * mdx::kPageSize + mdx::kTagRootPage);
  StoreLe32(mdx.data() + root * mdx::kPageSize, 200);
}
// A header that no longer says the file is the production index: its tags are still the table's.
void NotMarkedProduction(Bytes& mdx) {
  OtherLanguageDriver(mdx);
  mdx[mdx::kProductionFlag] = 0;
}
void NoTags(Bytes& mdx) {
  OtherLanguageDriver(mdx);
  mdx[mdx::kTagsInUse] = 0;
}

const Rebuild kRebuilds[] = {
    {"FromCdx", "repair/CUSTOMER.DBF", "repair/CUSTOMER.CDX", "CDX", nullptr, 0, &kCustomerTags},
    {"FromCdxOfSeveralLeaves", "repair/CUSTOMER.DBF", "repair/SPLIT.CDX", "CDX", nullptr, 0, &kCustomerTags},
    {"FromCdxWithoutTags", "repair/CUSTOMER.DBF", "repair/NOTAGS.CDX", "CDX", nullptr, ErrInconsistent, nullptr},
    {"FromAHostileCdx", "repair/CUSTOMER.DBF", "repair/hostile/PINGPONG.CDX", "CDX", nullptr, ErrReadFailed, nullptr},
    // EMPTY, whose key expression is empty, comes first: no tag is made.
    {"FromCdxWithATagRefused", "repair/CUSTOMER.DBF", "repair/EMPTYKEY.CDX", "CDX", nullptr, ErrBadIndexDesc, nullptr},
    {"FromAnMdxOfAnotherLanguageDriver", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", OtherLanguageDriver, 0,
     &kOrdersTags},
    {"FromAnMdxMarkedIncomplete", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", MarkedIncomplete, 0, &kOrdersTags},
    {"FromAnMdxWithATagOutOfDate", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", TagOutOfDate, 0, &kOrdersTags},
    {"FromAnMdxWithARootOverItsCapacity", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", RootOverCapacity, 0,
     &kOrdersTags},
    {"FromAnMdxNotMarkedProduction", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", NotMarkedProduction, 0,
     &kOrdersTags},
    {"FromADamagedMdxWithoutTags", "index/ORDERS.DBF", "index/ORDERS.MDX", "MDX", NoTags, ErrInconsistent, nullptr},
};

class IndexRebuildTest : public CursorTest {
 protected:
  // The creation's name checks ask the started driver; key expressions are compiled.
  void SetUp() override {
    CursorTest::SetUp();
    ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
    g_driver.workBuffer = workBuffer_;
    g_driver.workBufferHigh = workBuffer_ + kWorkBufferHalf;
    StartDriverObject(&driver_);
  }
  void TearDown() override {
    host::ClearWriteFailure();
    CursorTest::TearDown();
    StopExpressionEngine();
    g_driver.workBuffer = g_driver.workBufferHigh = nullptr;
    g_driver.current = nullptr;
  }

  // Copies the case's table and puts its file beside it; the names of both in the directory.
  void Lay(const Rebuild& c) {
    table_ = std::filesystem::path(c.table).filename().string();
    base_ = table_.substr(0, table_.size() - 4);
    std::filesystem::copy_file(testenv::FixturesDir() + "/" + c.table, Path(table_));
    beside_ = base_ + "." + c.besideAs;
    besideBytes_ = testenv::ReadFileBytes(testenv::FixturesDir() + "/" + c.beside);
    if (c.damage) c.damage(besideBytes_);
    WriteFile(beside_, besideBytes_);
    tableBytes_ = ReadFile(table_);
  }

  static Names OrderNames(const TableCursor* cursor) {
    Names names;
    for (const IndexOrder* o = cursor->orders; o; o = o->next) names.push_back(o->tag->tagName);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The independent checker finds the MDX file sound, every key against the table's records.
  void ExpectCheckerPasses() {
    std::string out, err;
    EXPECT_EQ(RunPythonFile(ORVAL_INDEX_CHECKER, {Path(base_ + ".MDX"), "--dbf", Path(table_)}, dir_, &out, &err), 0)
        << out << err;
  }

  // The files are those the rebuild started from: the table, the file beside it, and no MDX
  // file where there was none.
  void ExpectFilesAsTheyWere() {
    EXPECT_EQ(ReadFile(table_), tableBytes_);
    EXPECT_EQ(ReadFile(beside_), besideBytes_);
    if (beside_ != base_ + ".MDX") {
      EXPECT_FALSE(Exists(base_ + ".MDX"));
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_NE(e.path().extension(), ".$$$") << "a copy kept aside stays behind: " << e.path();
  }

  DriverObject driver_{};
  uint8_t workBuffer_[2 * kWorkBufferHalf] = {};
  std::string table_, base_, beside_;
  Bytes besideBytes_, tableBytes_;
};

class IndexRebuilds : public IndexRebuildTest, public ::testing::WithParamInterface<Rebuild> {};

TEST_P(IndexRebuilds, MakeEveryTagAgainFromTheTagDefinitions) {
  const Rebuild& c = GetParam();
  Lay(c);
  AnswerPrompts();
  prompt_.choice = kChoiceRebuild;
  TableCursor* cursor = nullptr;
  ASSERT_EQ(Open(table_, &cursor), c.result);
  EXPECT_EQ(prompt_.calls, 1);
  if (c.result) {
    ExpectFilesAsTheyWere();
    return;
  }
  EXPECT_EQ(OrderNames(cursor), *c.tags);
  ASSERT_EQ(Close(cursor), 0);
  if (std::string(c.besideAs) == "CDX") {
    EXPECT_EQ(ReadFile(beside_), besideBytes_) << "the CDX file stays";
  }
  ExpectCheckerPasses();
  // The rebuilt index is the table's production index: it opens with no question.
  cursor = OpenOk(table_);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(OrderNames(cursor), *c.tags);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexRebuilds, ::testing::ValuesIn(kRebuilds),
                         [](const auto& info) { return std::string(info.param.name); });

// A rebuild shares the table again once it is done: the new orders work in the cursor's mode.
TEST_F(IndexRebuildTest, ASharedOpenGetsTheRebuiltOrdersInItsOwnMode) {
  Lay(kRebuilds[0]);
  AnswerPrompts();
  prompt_.choice = kChoiceRebuild;
  TableCursor* cursor = OpenOk(table_, 0, 0);
  EXPECT_EQ(OrderNames(cursor), kCustomerTags);
  TableCursor* second = OpenOk(table_, 0, 0);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(OrderNames(second), kCustomerTags);
}

// An open for reading builds nothing: the rebuild is refused before a file is touched.
TEST_F(IndexRebuildTest, AReadOnlyOpenIsRefusedTheRebuild) {
  for (size_t c : {0, 5}) {
    Lay(kRebuilds[c]);
    AnswerPrompts();
    prompt_.choice = kChoiceRebuild;
    TableCursor* cursor = nullptr;
    EXPECT_EQ(Open(table_, &cursor, kOpenReadOnly), ErrReadOnlyTable) << kRebuilds[c].name;
    ExpectFilesAsTheyWere();
  }
}

struct Interrupted {
  const char* name;
  size_t rebuild;  // the case of kRebuilds
  uint64_t bytes;  // written to the new MDX file before its writes fail
};

const Interrupted kInterrupted[] = {
    {"FromCdxAtTheFirstWrite", 0, 0},           {"FromCdxInTheFirstTag", 0, 3000},
    {"FromCdxInALaterTag", 0, 12000},           {"FromTheDamagedMdxAtTheFirstWrite", 5, 0},
    {"FromTheDamagedMdxInALaterTag", 5, 20000},
};

class InterruptedRebuilds : public IndexRebuildTest, public ::testing::WithParamInterface<Interrupted> {};

TEST_P(InterruptedRebuilds, LeaveTheFilesAsTheyWere) {
  const Interrupted& c = GetParam();
  Lay(kRebuilds[c.rebuild]);
  AnswerPrompts();
  prompt_.choice = kChoiceRebuild;
  host::FailWritesAfter(base_ + ".MDX", c.bytes);
  TableCursor* cursor = nullptr;
  EXPECT_NE(Open(table_, &cursor), 0);
  EXPECT_TRUE(host::WriteFailureHappened());
  host::ClearWriteFailure();
  ExpectFilesAsTheyWere();
  // The next open takes the remembered answer, and the rebuild is done then.
  cursor = OpenOk(table_);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(OrderNames(cursor), *kRebuilds[c.rebuild].tags);
}

INSTANTIATE_TEST_SUITE_P(Points, InterruptedRebuilds, ::testing::ValuesIn(kInterrupted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cursortest
