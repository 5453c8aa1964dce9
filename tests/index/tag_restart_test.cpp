// Readers without the file lock notice another program's changes: the update counter makes a
// Skip read the tag again and continue from the same key and record number (or from the entry
// in its place when that pair is gone), and a tree that changed underneath a read starts the
// read again under the lock, where it fails cleanly when the file is damaged. A holder of the
// file opened exclusively checks no counter.
#include <filesystem>
#include <functional>

#include "engine/binding.h"
#include "index_fixture.h"

namespace indextest {
namespace {

class TagRestartTest : public IndexTest {
 protected:
  Bytes Key(int i) { return CharKey("K" + std::to_string(10000 + i), 10); }
  // A tag over the even keys 2..2000, opened shared unless shareMode says exclusive.
  IndexTag* MakeShared(const std::string& path, uint16_t shareMode = 0) {
    EXPECT_EQ(AddTag(path, Definition("T", "NAME", 'C', 10), 1), 0);
    IndexTag* t = Tag(path, "T", shareMode);
    for (int i = 2; i <= 2000; i += 2) Insert(t, Key(i), static_cast<uint32_t>(i));
    EXPECT_EQ(t->ops->FlushTag(t), 0);
    return t;
  }
  // The path at the 500th key, record 1000.
  ::testing::AssertionResult AtRecord1000(IndexTag* t, TagPath* p) {
    int32_t moved = 0;
    if (t->ops->GoFirst(t, p) != 0 || t->ops->Skip(t, p, 499, &moved) != 0 || p->recordNumber != 1000)
      return ::testing::AssertionFailure() << "not at record 1000";
    return ::testing::AssertionSuccess();
  }
  // The other program puts the odd keys in, so that every node of the tree changes.
  void InsertOddKeysAsAnotherProgram(const std::string& path) {
    ChangeAsAnotherProgram(path, [&](IndexTag* o) {
      for (int i = 1; i <= 2001; i += 2) Insert(o, Key(i), static_cast<uint32_t>(i));
    });
  }
  // Another program's change: a copy of the file changed through its own objects, then laid
  // over the file in place.
  void ChangeAsAnotherProgram(const std::string& path, const std::function<void(IndexTag*)>& change) {
    std::filesystem::create_directories(Path("other"));
    const std::string other = Path("other/SHARED.MDX");
    std::filesystem::copy_file(path, other, std::filesystem::copy_options::overwrite_existing);
    IndexTag* t = Tag(other, "T", 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->ops->BeginUpdate(t), 0);
    change(t);
    ASSERT_EQ(t->ops->FlushTag(t), 0);
    ASSERT_EQ(t->ops->EndUpdate(t), 0);
    CloseTag(t);
    EngineCacheReleaseClass(kCacheClassIndex);
    WriteFile(path, ReadFile(other));
  }
};

TEST_F(TagRestartTest, ASkipAfterAnotherProgramsChangeContinuesFromTheSameKey) {
  const std::string path = Path("SHARED.MDX");
  IndexTag* t = MakeShared(path);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->file->unlocked, 0);
  uint8_t current[10];
  TagPath p{};
  p.key = current;
  ASSERT_TRUE(AtRecord1000(t, &p));
  InsertOddKeysAsAnotherProgram(path);
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &p, 1, &moved), 0);
  EXPECT_EQ(p.recordNumber, 1001u);
  EXPECT_EQ(moved, 1);
  ASSERT_EQ(t->ops->Skip(t, &p, 1000, &moved), 0);
  EXPECT_EQ(p.recordNumber, 2001u);
  EXPECT_EQ(WalkForward(t).size(), 2001u);
  EXPECT_EQ(t->file->lockDepth, 0);
}

TEST_F(TagRestartTest, WhenTheCurrentKeyIsGoneTheSkipStartsAtTheEntryInItsPlace) {
  const std::string path = Path("SHARED.MDX");
  IndexTag* t = MakeShared(path);
  ASSERT_NE(t, nullptr);
  uint8_t current[10];
  TagPath p{};
  p.key = current;
  const Bytes key = Key(1000);
  const SearchRequest s{key.data(), 10, 0, 1000, kSeekExact, 0};
  uint16_t exact = 0;
  ASSERT_EQ(t->ops->Seek(t, &p, &s, &exact), 0);
  ChangeAsAnotherProgram(path, [&](IndexTag* o) { ASSERT_TRUE(Delete(o, Key(1000), 1000)); });
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &p, 1, &moved), 0);
  EXPECT_EQ(p.recordNumber, 1002u) << "the entry in the gone key's place is the first step";
  ASSERT_EQ(t->ops->Skip(t, &p, -1, &moved), 0);
  EXPECT_EQ(p.recordNumber, 998u);
}

// A holder of the file opened exclusively has no other writer to look out for: it reads no
// update counter and walks on through the tree it holds, even over a file laid over it behind
// its back (which no program that keeps to the share modes can do).
TEST_F(TagRestartTest, AnExclusiveHolderWalksTheTreeItHoldsWithoutCheckingTheCounter) {
  const std::string path = Path("SHARED.MDX");
  IndexTag* t = MakeShared(path, 1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(WalkForward(t).size(), 1000u);
  uint8_t current[10];
  TagPath p{};
  p.key = current;
  ASSERT_TRUE(AtRecord1000(t, &p));
  InsertOddKeysAsAnotherProgram(path);
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &p, 1, &moved), 0);
  EXPECT_EQ(p.recordNumber, 1002u);
  EXPECT_EQ(WalkForward(t).size(), 1000u);
  EXPECT_EQ(t->file->lockDepth, 0);
}

TEST_F(TagRestartTest, ATreeChangedUnderAReadIsReadAgainUnderTheLockAndFailsCleanly) {
  const std::string path = Path("SHARED.MDX");
  IndexTag* t = MakeShared(path);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->ops->FlushTag(t), 0);
  t->noCounterCheck = 1;
  DropCachedBlocks(t->file);
  // Another program cut the file back to its header pages and the tag header.
  Bytes b = ReadFile(path);
  b.resize(5 * 512);
  WriteFile(path, b);
  uint8_t current[10];
  TagPath p{};
  p.key = current;
  const Bytes key = Key(500);
  const SearchRequest s{key.data(), 10, 0, 0, kSeekFirstEqual, 0};
  uint16_t exact = 0;
  const Result r = t->ops->Seek(t, &p, &s, &exact);
  EXPECT_TRUE(r == ErrFileCorrupt || r == ErrReadFailed) << std::hex << r;
  EXPECT_EQ(t->file->lockDepth, 0);
  EXPECT_NE(t->ops->GoFirst(t, &p), 0);
}

}  // namespace
}  // namespace indextest
