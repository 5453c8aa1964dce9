// The B-tree's operations at their edges: dense ascending inserts, the seek modes among
// duplicates and beyond both ends, walks across node boundaries, deletions that unlink leaves
// and change separators, root splits, and an emptied tag.
#include <functional>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "index_fixture.h"
#include "storage/index/mdx_format.h"

namespace indextest {
namespace {

// Builds small tags whose record numbers mostly follow from their keys, so that a position can be
// checked by its record number alone. The tests call the tag's operations through t->ops with a
// TagPath, which carries the current position from one call to the next and needs its key pointer
// set to a caller's buffer first. LeafCounts looks beneath those operations at the nodes
// themselves, to show where splits and unlinked leaves fell. Most tests end with the structural
// check, which covers what the single positions do not.
class BtreeTest : public IndexTest {
 protected:
  // Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
  // value; callers therefore test the result for null.
  IndexTag* MdxTag(uint16_t pagesPerBlock = 1, char type = 'C', uint16_t length = 10, bool descending = false) {
    const std::string path = Path("TREE.MDX");
    const char* expression = type == 'C' ? (length == 20 ? "CODE" : "NAME") : type == 'N' ? "QTY" : "BORN";
    EXPECT_EQ(AddTag(path, Definition("T", expression, type, length, descending), pagesPerBlock), 0);
    return Tag(path, "T");
  }
  // The key counts of the leaves, left to right, read from the nodes.
  std::vector<uint16_t> LeafCounts(IndexTag* t) {
    std::vector<uint16_t> counts;
    // The lambda calls itself, which needs the named std::function, and it returns void so that
    // ASSERT_EQ can be used inside.
    std::function<void(uint32_t)> walk = [&](uint32_t page) {
      uint16_t handle = 0;
      uint8_t* node = nullptr;
      ASSERT_EQ(GetBlock(t->file, page, &handle, &node, true), 0);
      // The node is copied and its block released before the descent, so no block stays held while
      // the children are read.
      std::vector<uint8_t> copy(node, node + t->layout.blockSize);
      ReleaseBlock(t->file, handle, false);
      const uint16_t n = LoadLe16(copy.data());
      auto child = [&](uint32_t i) {
        // Slots count from 1: slot 1 lies at firstEntry, slot 2 one entrySize further.
        return LoadLe32(copy.data() + t->layout.firstEntry + (i - 1) * t->layout.entrySize);
      };
      // An MDX leaf is known by a zero in the slot after its last key, an NDX leaf by a zero in
      // its first slot. In an empty MDX leaf n is 0, so both tests read slot 1.
      const bool leaf = t->isMdx ? child(n + 1u) == 0 : child(1) == 0;
      if (leaf) {
        counts.push_back(n);
        return;
      }
      // A node with n keys has n + 1 children; taking them in slot order yields the leaves from
      // left to right.
      for (uint32_t i = 1; i <= n + 1u; ++i) walk(child(i));
    };
    walk(LoadLe32(t->header + mdx::kTagRootPage));
    return counts;
  }
  Result Seek(IndexTag* t, const Bytes& key, uint16_t mode, uint32_t record, TagPath* path, uint16_t* exact,
              uint16_t length = 0) {
    // Length 0 stands for the tag's full key length; a shorter one asks for a partial key.
    const SearchRequest s{key.data(), length ? length : t->layout.keyLength, 0, record, mode, 0};
    return t->ops->Seek(t, path, &s, exact);
  }
  // The number keeps four digits for i from 0 to 8999, so text order follows i: Key(5) is K1005
  // and Key(500) is K1500.
  Bytes Key(int i) { return CharKey("K" + std::to_string(1000 + i), 10); }
};

TEST_F(BtreeTest, AscendingInsertsLeaveEveryLeafButTheLastFull) {
  for (bool descending : {false, true}) {
    // Both directions use the same file name, so the tag is closed and the index cache class
    // released before the first file is removed.
    CloseAll();
    EngineCacheReleaseClass(kCacheClassIndex);
    std::remove(Path("TREE.MDX").c_str());
    IndexTag* t = MdxTag(2, 'C', 10, descending);
    ASSERT_NE(t, nullptr);
    // Ascending in the tag's own order.
    for (int i = 1; i <= 1000; ++i) Insert(t, Key(descending ? 1001 - i : i), static_cast<uint32_t>(i));
    const std::vector<uint16_t> counts = LeafCounts(t);
    ASSERT_GT(counts.size(), 1u);
    // A split at the end must leave the left leaf full; splitting in halves would leave
    // part-filled leaves behind.
    for (size_t i = 0; i + 1 < counts.size(); ++i) EXPECT_EQ(counts[i], t->layout.maxKeys) << "leaf " << i;
    CheckOutcome check = Check(t);
    EXPECT_EQ(check.faults, 0u) << Describe(check);
  }
}

TEST_F(BtreeTest, SeekModesAmongDuplicates) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  // Enough keys for several levels; key 500 three times, records 10, 20 and 30.
  for (int i = 1; i <= 900; ++i)
    if (i != 500) Insert(t, Key(i), static_cast<uint32_t>(2000 + i));
  // Inserted out of order, so the ascending record order found below comes from the tree and not
  // from the order of arrival.
  for (uint32_t r : {20u, 10u, 30u}) Insert(t, Key(500), r);
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t exact = 0;

  ASSERT_EQ(Seek(t, Key(500), kSeekFirstEqual, 0, &path, &exact), 0);
  EXPECT_EQ(path.recordNumber, 10u);
  EXPECT_EQ(exact, 1);
  // The seek passes all three duplicates to Key(501), whose record is 2000 + 501. exact stays 1
  // because the key sought does exist.
  ASSERT_EQ(Seek(t, Key(500), kSeekAfterEqual, 0, &path, &exact), 0);
  EXPECT_EQ(path.recordNumber, 2501u);
  EXPECT_EQ(exact, 1);
  // The key is there but not with record 25, so the status is ErrRecordFiltered and the path stops
  // at the first higher record, 30.
  EXPECT_EQ(Seek(t, Key(500), kSeekInsertion, 25, &path, &exact), ErrRecordFiltered);
  EXPECT_EQ(path.recordNumber, 30u) << "between the second and third duplicate";
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &path, -1, &moved), 0);
  EXPECT_EQ(path.recordNumber, 20u);
  ASSERT_EQ(Seek(t, Key(500), kSeekExact, 20, &path, &exact), 0);
  EXPECT_EQ(path.recordNumber, 20u);
  EXPECT_EQ(Seek(t, Key(500), kSeekExact, 21, &path, &exact), ErrRecordFiltered);
  EXPECT_EQ(path.recordNumber, 30u);
  // K1500x sorts after K1500 and before K1501, so no key equals it; the status is still 0 and only
  // exact tells the difference.
  EXPECT_EQ(Seek(t, CharKey("K1500x", 10), kSeekFirstEqual, 0, &path, &exact), 0);
  EXPECT_EQ(exact, 0);
  EXPECT_EQ(path.recordNumber, 2501u) << "a soft seek lands on the next key";
}

// A run of one key over many leaves keeps its records in ascending order whatever order they
// come in: an insertion passes the leaves the run fills before its place.
TEST_F(BtreeTest, ARunOfEqualKeysOverManyLeavesTakesRecordsInOrder) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 100; ++i) Insert(t, Key(i), static_cast<uint32_t>(5000 + i));
  std::vector<uint32_t> records;
  // 401 is prime, so the products give each record from 1 to 400 once, in jumps: 7, 14 and so on
  // to 399, then 5, 12.
  for (uint32_t r = 1; r <= 400; ++r) records.push_back(r * 7 % 401);
  for (uint32_t r : records) Insert(t, Key(50), r);
  ASSERT_GT(LeafCounts(t).size(), 10u);
  std::vector<uint32_t> run;
  for (const Entry& e : WalkForward(t))
    if (e.first == Key(50)) run.push_back(e.second);
  ASSERT_EQ(run.size(), 401u);
  // Key(50) was first inserted with record 5050, which is higher than the other 400 and so closes
  // the run.
  for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(run[i], i + 1 == run.size() ? 5050u : i + 1) << i;
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t exact = 0;
  EXPECT_EQ(Seek(t, Key(50), kSeekInsertion, 399, &path, &exact), 0) << "the record's own entry";
  EXPECT_EQ(path.recordNumber, 399u);
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
}

TEST_F(BtreeTest, SeeksBelowTheFirstAndAboveTheLastKey) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 300; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t exact = 0;
  ASSERT_EQ(Seek(t, CharKey("A", 10), kSeekFirstEqual, 0, &path, &exact), 0);
  EXPECT_EQ(path.recordNumber, 1u);
  EXPECT_EQ(Seek(t, CharKey("Z", 10), kSeekFirstEqual, 0, &path, &exact), ErrEndOfTable);
  EXPECT_EQ(path.entry, kEntryAfterLast);
  int32_t moved = 0;
  // From the place after the last key, one step back lands on the last key itself.
  ASSERT_EQ(t->ops->Skip(t, &path, -1, &moved), 0);
  EXPECT_EQ(path.recordNumber, 300u);
  EXPECT_EQ(Seek(t, Key(300), kSeekAfterEqual, 0, &path, &exact), ErrEndOfTable);
  EXPECT_EQ(exact, 1);
  // A partial character key finds the first key it begins.
  ASSERT_EQ(Seek(t, CharKey("K12", 10), kSeekFirstEqual, 0, &path, &exact, 3), 0);
  // Keys beginning with K12 start at K1200, which is Key(200).
  EXPECT_EQ(path.recordNumber, 200u);
  EXPECT_EQ(exact, 1);
}

TEST_F(BtreeTest, SkipsCrossNodeBoundariesBothWaysAndCountTheirSteps) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 1000; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  ASSERT_EQ(t->ops->GoFirst(t, &path), 0);
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &path, 777, &moved), 0);
  EXPECT_EQ(moved, 777);
  EXPECT_EQ(path.recordNumber, 778u);
  ASSERT_EQ(t->ops->Skip(t, &path, -500, &moved), 0);
  EXPECT_EQ(moved, -500);
  EXPECT_EQ(path.recordNumber, 278u);
  // From record 278 there are 722 keys up to 1000. The step that leaves the last key is not
  // counted in moved.
  EXPECT_EQ(t->ops->Skip(t, &path, 5000, &moved), ErrEndOfTable);
  EXPECT_EQ(moved, 722);
  EXPECT_EQ(path.entry, kEntryAfterLast);
  EXPECT_EQ(t->ops->Skip(t, &path, 1, &moved), ErrEndOfTable);
  // The first of the 1000 steps only returns to record 1000, so the remaining 999 reach record 1.
  ASSERT_EQ(t->ops->Skip(t, &path, -1000, &moved), 0);
  EXPECT_EQ(path.recordNumber, 1u);
  EXPECT_EQ(t->ops->Skip(t, &path, -1, &moved), ErrBeginOfTable);
  EXPECT_EQ(path.entry, kEntryBeforeFirst);
  ASSERT_EQ(t->ops->Skip(t, &path, 1, &moved), 0);
  EXPECT_EQ(path.recordNumber, 1u);
  ASSERT_EQ(t->ops->Skip(t, &path, 0, &moved), 0);
  EXPECT_EQ(path.recordNumber, 1u);
}

TEST_F(BtreeTest, DeletingALeafsOnlyKeyUnlinksTheLeaf) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 200; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  std::vector<uint16_t> counts = LeafCounts(t);
  // With three leaves or more, the second has a neighbour on both sides, and the skips below cross
  // the gap it leaves.
  ASSERT_GE(counts.size(), 3u);
  // Empty the second leaf.
  const int first = counts[0] + 1, last = counts[0] + counts[1];
  for (int i = first; i <= last; ++i) ASSERT_TRUE(Delete(t, Key(i), static_cast<uint32_t>(i)));
  EXPECT_EQ(LeafCounts(t).size(), counts.size() - 1);
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t exact = 0;
  ASSERT_EQ(Seek(t, Key(first - 1), kSeekFirstEqual, 0, &path, &exact), 0);
  int32_t moved = 0;
  ASSERT_EQ(t->ops->Skip(t, &path, 1, &moved), 0);
  EXPECT_EQ(path.recordNumber, static_cast<uint32_t>(last + 1));
  ASSERT_EQ(t->ops->Skip(t, &path, -1, &moved), 0);
  EXPECT_EQ(path.recordNumber, static_cast<uint32_t>(first - 1));
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
}

TEST_F(BtreeTest, DeletingALeafsHighestKeyMovesItsSeparator) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 200; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  const std::vector<uint16_t> counts = LeafCounts(t);
  ASSERT_TRUE(Delete(t, Key(counts[0]), counts[0]));
  ASSERT_TRUE(Delete(t, Key(200), 200));  // the rightmost leaf has no separator
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t exact = 0;
  // The deleted key was the last of its leaf, so the soft seek has to go on to the first key of
  // the next leaf.
  ASSERT_EQ(Seek(t, Key(counts[0]), kSeekFirstEqual, 0, &path, &exact), 0);
  EXPECT_EQ(exact, 0);
  EXPECT_EQ(path.recordNumber, static_cast<uint32_t>(counts[0] + 1));
}

TEST_F(BtreeTest, ARootSplitGrowsTheTreeAndThePathFollowsTheNewKey) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  uint32_t root = LoadLe32(t->header + mdx::kTagRootPage);
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  uint16_t depth = 1;
  for (int i = 1; i <= 3000; ++i) {
    // 3001 is prime, so the 3000 keys are distinct and arrive scattered: i = 1 gives 1917, i = 2
    // gives 833.
    const Bytes key = Key((i * 7919) % 3001);
    const SearchRequest s{key.data(), 10, 0, static_cast<uint32_t>(i), kSeekInsertion, 0};
    uint16_t exact = 0;
    const Result found = t->ops->Seek(t, &path, &s, &exact);
    // Unlike kSeekFirstEqual, an insertion seek may not answer ErrEndOfTable here, even for the
    // first key or one above all others.
    ASSERT_TRUE(found == ErrRecordFiltered || found == 0);
    ASSERT_EQ(t->ops->InsertKey(t, &path, key.data(), static_cast<uint32_t>(i)), 0);
    int32_t moved = 0;
    // A skip of 0 reads the current entry without a new seek, so it shows whether InsertKey left
    // the path on the new key after any splits.
    ASSERT_EQ(t->ops->Skip(t, &path, 0, &moved), 0);
    ASSERT_EQ(path.recordNumber, static_cast<uint32_t>(i));
    ASSERT_EQ(Bytes(current, current + 10), key);
    if (LoadLe32(t->header + mdx::kTagRootPage) != root) {
      root = LoadLe32(t->header + mdx::kTagRootPage);
      // The root page changes only when the root splits, and the path must then be exactly one
      // level deeper.
      ASSERT_EQ(path.depth, depth + 1);
      depth = path.depth;
    }
  }
  EXPECT_GE(depth, 3);
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  EXPECT_EQ(check.summaries[0].depth, depth);
}

TEST_F(BtreeTest, AnEmptiedTagIsAnEmptyTagAgain) {
  IndexTag* t = MdxTag(1);
  ASSERT_NE(t, nullptr);
  for (int i = 1; i <= 500; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  for (int i = 500; i >= 1; --i) ASSERT_TRUE(Delete(t, Key(i), static_cast<uint32_t>(i)));
  uint8_t current[10];
  TagPath path{};
  path.key = current;
  EXPECT_EQ(t->ops->GoFirst(t, &path), ErrEndOfTable);
  EXPECT_EQ(t->ops->GoLast(t, &path), ErrBeginOfTable);
  // The tree shrinks back to a single leaf with no keys rather than to no node at all.
  EXPECT_EQ(LeafCounts(t), std::vector<uint16_t>{0});
  for (int i = 1; i <= 100; ++i) Insert(t, Key(i), static_cast<uint32_t>(i));
  EXPECT_EQ(WalkForward(t).size(), 100u);
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
}

TEST_F(BtreeTest, TheSplitPercentageSetsWhereSplitsFall) {
  IndexTag* t = MdxTag(2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ops->SetSplitPercent(t, 0), ErrInvalidParameter);
  ASSERT_EQ(t->ops->SetSplitPercent(t, 50), 0);
  // Inserts in the middle split full nodes in halves.
  for (int i = 1; i <= 63; ++i) Insert(t, Key(2 * i), static_cast<uint32_t>(i));
  // Key(41) falls between 40 and 42. The 64 keys must then lie in two leaves, and since the total
  // is even, a difference of at most 1 means 32 in each.
  Insert(t, Key(41), 100);
  const std::vector<uint16_t> counts = LeafCounts(t);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0] + counts[1], 64);
  EXPECT_LE(counts[0] > counts[1] ? counts[0] - counts[1] : counts[1] - counts[0], 1);
}

TEST_F(BtreeTest, ASeekInAUniqueTagTellsAKeyAlreadyThere) {
  const std::string path = Path("UNIQUE.MDX");
  ASSERT_EQ(AddTag(path, Definition("U", "NAME", 'C', 10, false, true), 1), 0);
  IndexTag* t = Tag(path, "U");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(LoadLe16(t->desc + kIndexDescUnique), 1);
  uint8_t current[10];
  TagPath p{};
  p.key = current;
  uint16_t exact = 0;
  for (uint32_t r = 1; r <= 300; ++r) {
    const Bytes key = Key(static_cast<int>(r % 100));
    const SearchRequest s{key.data(), 10, 0, r, kSeekInsertion, 0};
    const Result found = t->ops->Seek(t, &p, &s, &exact);
    ASSERT_TRUE(found == 0 || found == ErrRecordFiltered);
    // Keys repeat after 100 records, so 100 are inserted and 200 skipped. The caller must test
    // exact, since the seek only reports the duplicate.
    if (exact) continue;  // only the first record of a key is indexed
    ASSERT_EQ(t->ops->InsertKey(t, &p, key.data(), r), 0);
  }
  EXPECT_EQ(WalkForward(t).size(), 100u);
  CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  // A second record for Key(5) does get into the unique tag, and it is the check that reports it.
  Insert(t, Key(5), 999);
  check = Check(t);
  ASSERT_EQ(check.faults, 1u);
  EXPECT_NE(check.findings[0].find("unique"), std::string::npos) << check.findings[0];
}

}  // namespace
}  // namespace indextest
