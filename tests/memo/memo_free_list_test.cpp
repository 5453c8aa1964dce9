// The level-4 free list: blocks given back when values shrink, grow and are freed, reused
// first-fit from the end of a run, merged with their neighbours; a damaged chain refused
// before anything changes; a write that fails half-way; the memo lock of a shared file. The
// shared variant (nodes on disk) and the cached one (nodes in memory) follow the same rules
// and leave the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "memo_test_files.h"
#include "test_env.h"
#include "write_failure.h"

namespace memotest {
namespace {

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint16_t kBlock = 512;

// A value that fills n blocks exactly.
std::string Blocks(uint32_t n, char fill) { return std::string(n * kBlock - 8, fill); }

class FreeListTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  void SetUp() override { ASSERT_EQ(CreateDbt4File(Path().c_str(), "T", kBlock, 0), 0); }
  void TearDown() override {
    host::ClearWriteFailure();
    Close();
  }
  std::string Path() const { return dir_.File("T.DBT"); }
  uint16_t shared() const { return GetParam(); }
  void Open() { ASSERT_EQ(OpenDbt4Memo(Path().c_str(), 0, shared() ? 0 : 1, shared(), nullptr, &m_), 0); }
  void Close() {
    if (m_) {
      EXPECT_EQ(m_->ops->CloseMemo(m_), 0);
    }
    m_ = nullptr;
  }
  Dbt4Memo* memo() { return reinterpret_cast<Dbt4Memo*>(m_); }
  // The runs as the file holds them once the cached list is written back.
  Runs FileRuns() {
    EXPECT_EQ(m_->ops->FlushMemo(m_), 0);
    return FreeRuns(ReadFile(Path()), kBlock);
  }
  std::string Write(const std::string& value) {
    std::string ref;
    EXPECT_EQ(WriteValue(m_, value, "", &ref), 0);
    return ref;
  }
  Result Free(const std::string& ref) { return m_->ops->FreeValue(m_, reinterpret_cast<const uint8_t*>(ref.data())); }
  void ExpectValue(const std::string& ref, const std::string& want) {
    std::string back;
    ASSERT_EQ(ReadValue(m_, ref, &back), 0) << ref;
    EXPECT_EQ(back, want) << ref;
  }

  testenv::TempDir dir_;
  MemoFile* m_ = nullptr;
};

TEST_P(FreeListTest, BlocksComeBackWhenValuesShrinkGrowAndAreFreed) {
  Open();
  const std::string a = Write(Blocks(2, 'a')), b = Write(Blocks(3, 'b')), c = Write(Blocks(1, 'c'));
  EXPECT_EQ(a, Reference(1));
  EXPECT_EQ(b, Reference(3));
  EXPECT_EQ(c, Reference(6));
  ASSERT_EQ(Free(b), 0);
  EXPECT_EQ(FileRuns(), (Runs{{3, 3}, {7, 0}}));
  // A value taken from a larger run comes from its last blocks; the run's node stays.
  const std::string d = Write(Blocks(1, 'd'));
  EXPECT_EQ(d, Reference(5));
  EXPECT_EQ(FileRuns(), (Runs{{3, 2}, {7, 0}}));
  // A run of exactly the size asked for is taken whole.
  const std::string e = Write(Blocks(2, 'e'));
  EXPECT_EQ(e, Reference(3));
  EXPECT_EQ(FileRuns(), (Runs{{7, 0}}));
  // No run large enough: the value goes to the end of the file.
  const std::string f = Write(Blocks(2, 'f'));
  EXPECT_EQ(f, Reference(7));
  // Shrinking gives the blocks past the new end back.
  uint8_t out[10];
  ASSERT_EQ(m_->ops->TruncateValue(m_, Blocks(2, 'a').size(), 10, reinterpret_cast<const uint8_t*>(a.data()), out), 0);
  EXPECT_EQ(FileRuns(), (Runs{{2, 1}, {9, 0}}));
  // Growing writes a new value and frees the old one, whose block joins the run after it.
  const std::string grown = Write(Blocks(3, 'g'));
  EXPECT_EQ(grown, Reference(9));
  ASSERT_EQ(Free(a), 0);
  EXPECT_EQ(FileRuns(), (Runs{{1, 2}, {12, 0}}));
  // Two values freed next to each other make one run; a value freed between two runs joins
  // them into one whose node is at the first.
  ASSERT_EQ(Free(c), 0);
  EXPECT_EQ(FileRuns(), (Runs{{1, 2}, {6, 1}, {12, 0}}));
  ASSERT_EQ(Free(d), 0);
  EXPECT_EQ(FileRuns(), (Runs{{1, 2}, {5, 2}, {12, 0}}));
  ASSERT_EQ(Free(e), 0);
  EXPECT_EQ(FileRuns(), (Runs{{1, 6}, {12, 0}}));
  ExpectValue(f, Blocks(2, 'f'));
  ExpectValue(grown, Blocks(3, 'g'));
  // Blocks that are free already, at a run's start or inside it, are refused and nothing moves.
  const Bytes before = ReadFile(Path());
  EXPECT_EQ(memo()->opsTable.FreeMemoBlocks(memo(), 1, 1), ErrMemoCorrupt);
  EXPECT_EQ(memo()->opsTable.FreeMemoBlocks(memo(), 2, 3), ErrMemoCorrupt);
  EXPECT_EQ(memo()->opsTable.FreeMemoBlocks(memo(), 2, 6), ErrMemoCorrupt);
  EXPECT_EQ(memo()->opsTable.FreeMemoBlocks(memo(), 1, 12), ErrMemoCorrupt) << "past the file's end";
  EXPECT_EQ(Free(Reference(1)), ErrMemoCorrupt) << "a node is no value header";
  EXPECT_EQ(FileRuns(), (Runs{{1, 6}, {12, 0}}));
  EXPECT_EQ(ReadFile(Path()), before);
  // The reused blocks are found again after the file is reopened.
  Close();
  Open();
  EXPECT_EQ(Write(Blocks(4, 'h')), Reference(3));
  ExpectValue(Reference(3), Blocks(4, 'h'));
}

// The same operations leave the same file, whichever variant ran them.
TEST(FreeListVariants, LeaveTheSameBytes) {
  Bytes files[2];
  for (uint16_t shared : {0, 1}) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.DBT");
    ASSERT_EQ(CreateDbt4File(path.c_str(), "T", 256, 0), 0);
    MemoFile* m = nullptr;
    ASSERT_EQ(OpenDbt4Memo(path.c_str(), 0, shared ? 0 : 1, shared, nullptr, &m), 0);
    std::vector<std::string> refs;
    uint32_t x = 7;
    for (int step = 0; step < 400; ++step) {
      x = x * 1103515245u + 12345u;
      const bool free = !refs.empty() && (x >> 16) % 3 == 0;
      if (free) {
        const size_t i = (x >> 8) % refs.size();
        ASSERT_EQ(m->ops->FreeValue(m, reinterpret_cast<const uint8_t*>(refs[i].data())), 0) << step;
        refs.erase(refs.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        std::string ref;
        ASSERT_EQ(WriteValue(m, AllBytes((x >> 12) % 1500 + 1, step), "", &ref), 0) << step;
        refs.push_back(ref);
      }
    }
    ASSERT_EQ(m->ops->CloseMemo(m), 0);
    files[shared] = ReadFile(path);
  }
  EXPECT_EQ(files[0], files[1]);
  EXPECT_GT(FreeRuns(files[0], 256).size(), 3u);
}

// A write that fails half-way leaves the old value readable and the free list whole: after the
// failure the file takes new values and gives back blocks as before.
TEST_P(FreeListTest, WriteFailingHalfWayLeavesTheOldValueAndAWholeList) {
  Open();
  const std::string old = Write(AllBytes(3000, 1));
  const std::string other = Write(Blocks(2, 'o'));
  ASSERT_EQ(Free(other), 0);
  for (size_t length : {size_t{700}, size_t{5000}}) {  // from the free run, and at the end
    host::FailWritesAfter("t.dbt", 300);
    std::string ref;
    EXPECT_EQ(WriteValue(m_, AllBytes(length, 2), old, &ref, 256), ErrWriteFailed) << length;
    EXPECT_TRUE(host::WriteFailureHappened());
    host::ClearWriteFailure();
    ExpectValue(old, AllBytes(3000, 1));
  }
  Close();
  Open();
  ExpectValue(old, AllBytes(3000, 1));
  const std::string fresh = Write(AllBytes(2000, 3));
  ASSERT_EQ(Free(old), 0);
  ExpectValue(fresh, AllBytes(2000, 3));
  const Runs runs = FileRuns();
  ASSERT_FALSE(runs.empty());
  for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_LT(runs[i].first + runs[i].second, runs[i + 1].first);
  EXPECT_EQ(Write(Blocks(1, 'z')).empty(), false);
}

INSTANTIATE_TEST_SUITE_P(Variants, FreeListTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<uint16_t>& info) {
                           return std::string(info.param ? "Shared" : "Cached");
                         });

// A damaged chain: writing and freeing answer ErrMemoCorrupt, the file is left as it was, and
// the values in it still read.
struct ChainDamage {
  const char* name;
  std::function<void(Bytes*)> damage;  // on a file with values at 1 and 4..5, run (2, 2) free
};

void PrintTo(const ChainDamage& c, std::ostream* os) { *os << c.name; }

void PutNode(Bytes* file, uint32_t block, uint32_t next, uint32_t size) {
  StoreLe32(file->data() + block * kBlock, next);
  StoreLe32(file->data() + block * kBlock + 4, size);
}

const ChainDamage kDamages[] = {
    {"HeadNextZero", [](Bytes* f) { PutNode(f, 0, 0, 0); }},
    {"RunOfNoBlocks", [](Bytes* f) { PutNode(f, 2, 6, 0); }},
    {"RunPastTheEnd", [](Bytes* f) { PutNode(f, 2, 6, 9); }},
    {"LoopToItself", [](Bytes* f) { PutNode(f, 2, 2, 1); }},
    {"LoopBackToTheHead", [](Bytes* f) { PutNode(f, 2, 0, 2); }},
    {"NextInsideTheRun", [](Bytes* f) { PutNode(f, 2, 3, 2); }},
    {"HeadNamesAValue", [](Bytes* f) { PutNode(f, 0, 4, 0); }},
};

class ChainDamageTest : public ::testing::TestWithParam<std::tuple<ChainDamage, uint16_t>> {};

TEST_P(ChainDamageTest, WritesAreRefusedAndNothingChanges) {
  const auto& [c, shared] = GetParam();
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt4File(path.c_str(), "T", kBlock, 0), 0);
  MemoFile* m = nullptr;
  ASSERT_EQ(OpenDbt4Memo(path.c_str(), 0, 1, 0, nullptr, &m), 0);
  std::string a, gone, b;
  ASSERT_EQ(WriteValue(m, "first", "", &a), 0);
  ASSERT_EQ(WriteValue(m, Blocks(2, 'x'), "", &gone), 0);
  ASSERT_EQ(WriteValue(m, Blocks(2, 'b'), "", &b), 0);
  ASSERT_EQ(m->ops->FreeValue(m, reinterpret_cast<const uint8_t*>(gone.data())), 0);
  ASSERT_EQ(m->ops->CloseMemo(m), 0);
  Bytes file = ReadFile(path);
  ASSERT_EQ(FreeRuns(file, kBlock), (Runs{{2, 2}, {6, 0}}));
  c.damage(&file);
  WriteFile(path, file);
  ASSERT_EQ(OpenDbt4Memo(path.c_str(), 0, shared ? 0 : 1, shared, nullptr, &m), 0);
  std::string ref;
  EXPECT_EQ(WriteValue(m, Blocks(3, 'n'), "", &ref), ErrMemoCorrupt);
  EXPECT_EQ(m->ops->FreeValue(m, reinterpret_cast<const uint8_t*>(b.data())), ErrMemoCorrupt);
  std::string back;
  ASSERT_EQ(ReadValue(m, a, &back), 0);
  EXPECT_EQ(back, "first");
  ASSERT_EQ(ReadValue(m, b, &back), 0);
  EXPECT_EQ(back, Blocks(2, 'b'));
  ASSERT_EQ(m->ops->CloseMemo(m), 0);
  EXPECT_EQ(ReadFile(path), file);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainDamageTest,
                         ::testing::Combine(::testing::ValuesIn(kDamages), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<ChainDamage, uint16_t>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Shared" : "Cached");
                         });

// A shared file allocates under the memo lock: while another handle holds it, nothing is
// allocated and the lock service's answer comes back.
TEST(MemoLock, SharedAllocationWaitsForTheLock) {
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt3File(path.c_str()), 0);
  ASSERT_EQ(CreateDbt4File(dir.File("U.DBT").c_str(), "U", kBlock, 0), 0);
  for (const std::string& file : {path, dir.File("U.DBT")}) {
    MemoFile* m = nullptr;
    const bool level3 = file == path;
    ASSERT_EQ(level3 ? OpenDbt3Memo(file.c_str(), 0, 0, 1, &m) : OpenDbt4Memo(file.c_str(), 0, 0, 1, nullptr, &m), 0);
    uint16_t other = 0;
    ASSERT_EQ(EngineFileOpen(file.c_str(), 64, &other, 0), 0);
    ASSERT_EQ(EngineFileLock(other, 0xEFFFFFFE, 1, 0), 0);
    const Bytes before = ReadFile(file);
    std::string ref;
    const Result locked = WriteValue(m, "value", "", &ref);
    EXPECT_NE(locked, 0);
    EXPECT_NE(locked, ErrMemoCorrupt);
    EXPECT_EQ(ReadFile(file), before);
    ASSERT_EQ(EngineFileUnlock(other, 0xEFFFFFFE, 1), 0);
    ASSERT_EQ(WriteValue(m, "value", "", &ref), 0);
    EXPECT_EQ(ref, Reference(1));
    EngineFileClose(other);
    ASSERT_EQ(m->ops->CloseMemo(m), 0);
  }
}

}  // namespace
}  // namespace memotest
