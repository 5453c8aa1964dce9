// The check finds what is wrong and says where: keys out of order, a node reached twice, a
// separator that is not its subtree's highest key, a broken chain, a free list that overlaps a
// tree, and keys that do not match their records or records without their one key.
#include <cstring>
#include <functional>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "index_fixture.h"
#include "record_field.h"
#include "storage/index/mdx_format.h"

namespace indextest::index_check_test {
namespace {

using namespace mdx;

// Most damage tests share one path: MakeTree leaves a sound file that no open or parked tag holds,
// a lambda alters its bytes, and CheckDamaged reopens and checks it. The byte helpers fit only
// MakeTree's layout: one page a block, 10-byte keys, a single tag.
class IndexCheckTest : public IndexTest {
 protected:
  // A tag NAME over 1500 keys in 512-byte blocks (three levels), written to the file.
  std::string MakeTree() {
    const std::string path = Path("CHECK.MDX");
    EXPECT_EQ(AddTag(path, Definition("NAME", "NAME", 'C', 10), 1), 0);
    IndexTag* t = Tag(path, "NAME");
    // Adding 1000 gives each key four digits, K1001 to K2500, so text order is number order.
    for (int i = 1; i <= 1500; ++i) Insert(t, CharKey("K" + std::to_string(1000 + i), 10), static_cast<uint32_t>(i));
    CloseAll();
    // A closed file may stay parked in the cache; releasing it makes the later open read the
    // damaged bytes from disk.
    EngineCacheReleaseClass(kCacheClassIndex);
    return path;
  }
  uint32_t Root(const Bytes& b) { return LoadLe32(b.data() + 4 * kPageSize + kTagRootPage); }
  uint8_t* Node(Bytes& b, uint32_t page) { return b.data() + page * kPageSize; }
  // Entries count from 1 and take 16 bytes: a 4-byte page number, the 10-byte key and 2 bytes of
  // padding.
  uint32_t Child(Bytes& b, uint32_t page, uint32_t i) {
    return LoadLe32(Node(b, page) + kNodeFirstEntry + (i - 1) * 16);
  }
  // Damages the file, then checks it; the findings must name the fault.
  CheckOutcome CheckDamaged(const std::string& path, const std::function<void(Bytes&)>& damage) {
    Bytes b = ReadFile(path);
    damage(b);
    WriteFile(path, b);
    IndexTag* t = Tag(path, "NAME");
    EXPECT_NE(t, nullptr);
    return t ? Check(t) : CheckOutcome{};
  }
  // A substring match, so further findings caused by the same damage do not fail the test.
  static bool Mentions(const CheckOutcome& c, const std::string& text) {
    for (const std::string& f : c.findings)
      if (f.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(IndexCheckTest, ASoundTreeHasNoFindings) {
  IndexTag* t = Tag(MakeTree(), "NAME");
  ASSERT_NE(t, nullptr);
  CheckOutcome c = Check(t);
  EXPECT_EQ(c.faults, 0u) << Describe(c);
  EXPECT_EQ(c.summaries[0].keys, 1500u);
  // A node holds 31 entries, (512 - 8) / 16. Even with 32 children under the root, two levels
  // reach only 32 * 31 = 992 keys, fewer than 1500.
  EXPECT_EQ(c.summaries[0].depth, 3);
}

TEST_F(IndexCheckTest, KeysOutOfOrder) {
  uint32_t leaf = 0;
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    leaf = Child(b, Child(b, Root(b), 1), 1);
    uint8_t* n = Node(b, leaf);
    // Swaps the key bytes of entries 1 and 2 but not their record numbers: K1002 now precedes
    // K1001, so the fault shows at entry 2.
    std::swap_ranges(n + 8 + 4, n + 8 + 14, n + 8 + 16 + 4);
  });
  EXPECT_TRUE(Mentions(c, "NAME: page " + std::to_string(leaf) + " entry 2: the key sorts before")) << Describe(c);
}

TEST_F(IndexCheckTest, ANodeReachedTwice) {
  uint32_t twice = 0;
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    const uint32_t interior = Child(b, Root(b), 1);
    twice = Child(b, interior, 1);
    StoreLe32(Node(b, interior) + kNodeFirstEntry + 16, twice);
  });
  EXPECT_TRUE(Mentions(c, "page " + std::to_string(twice) + ": reached again")) << Describe(c);
}

TEST_F(IndexCheckTest, ASeparatorThatIsNotTheHighestKeyOfItsSubtree) {
  uint32_t interior = 0;
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    interior = Child(b, Root(b), 1);
    // K1000 sorts below the lowest key in the tree, K1001, so it cannot be the highest key of a
    // subtree.
    std::memcpy(Node(b, interior) + kNodeFirstEntry + 4, "K1000     ", 10);
  });
  EXPECT_TRUE(Mentions(c, "page " + std::to_string(interior) + " entry 1: the key is not the highest key"))
      << Describe(c);
}

TEST_F(IndexCheckTest, ANodeOutsideTheChain) {
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    // The skipped predecessor is still reached from the root but no longer through the links; that
    // difference is what the check must see.
    const uint32_t last = LoadLe32(b.data() + 4 * kPageSize + kTagLastNode);
    const uint32_t before = LoadLe32(Node(b, last) + kNodeChainLink);
    // The newest node links past its predecessor.
    StoreLe32(Node(b, last) + kNodeChainLink, LoadLe32(Node(b, before) + kNodeChainLink));
  });
  EXPECT_TRUE(Mentions(c, "a node of the tree outside the tag's chain")) << Describe(c);
}

TEST_F(IndexCheckTest, AFreeListThatReachesIntoATree) {
  uint32_t root = 0;
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    root = Root(b);
    StoreLe32(b.data() + kFreeListHead, root);
  });
  EXPECT_TRUE(Mentions(c, "file: free page " + std::to_string(root) + " is also a node of tag 1")) << Describe(c);
}

TEST_F(IndexCheckTest, AnInteriorNodeWithTooManyKeys) {
  uint32_t root = 0;
  CheckOutcome c = CheckDamaged(MakeTree(), [&](Bytes& b) {
    root = Root(b);
    // The node starts with its 16-bit key count. Forty entries would end at 8 + 40 * 16 = 648,
    // past the 512-byte block.
    StoreLe16(Node(b, root), 40);
  });
  EXPECT_TRUE(Mentions(c, "page " + std::to_string(root) + ": 40 keys, more than the 31 a node holds")) << Describe(c);
}

// A table of records for the record checks: NAME from the record number, QTY from its parity.
struct Records {
  std::vector<std::string> images;
  static Result Read(void* context, uint32_t r, const uint8_t** out) {
    auto* self = static_cast<Records*>(context);
    if (r < 1 || r > self->images.size()) return ErrNotFound;
    *out = reinterpret_cast<const uint8_t*>(self->images[r - 1].data());
    return 0;
  }
  // The source keeps a pointer to this object and the record count of the moment: take it once
  // images is complete, and keep the object in place while the source is used.
  RecordSource Source() { return RecordSource{static_cast<uint32_t>(images.size()), Read, this}; }
};

Records MakeRecords(uint32_t count) {
  Records rs;
  const std::vector<FieldDesc> fields = TableFields();
  for (uint32_t r = 1; r <= count; ++r) {
    // Byte 0 precedes the first field, and LONG, 100 bytes from offset 51, ends the record at 151.
    std::string image(151, ' ');
    PutFieldText(image, fields.data(), fields.size(), "NAME", "N" + std::to_string(r));
    // Odd records get 1 and even ones -1, so that the condition QTY > 0 picks the odd records.
    PutFieldText(image, fields.data(), fields.size(), "QTY", r % 2 ? "           1" : "          -1");
    rs.images.push_back(image);
  }
  return rs;
}

TEST_F(IndexCheckTest, KeysAgainstTheirRecords) {
  const std::string path = Path("RECORDS.MDX");
  ASSERT_EQ(AddTag(path, Definition("NAME", "NAME", 'C', 10), 2), 0);
  IndexTag* t = Tag(path, "NAME");
  ASSERT_NE(t, nullptr);
  Records rs = MakeRecords(50);
  for (uint32_t r = 1; r <= 50; ++r)
    if (r != 7) Insert(t, CharKey("N" + std::to_string(r), 10), r);
  // An exact repeat of an entry raises two findings: record 3 has two keys, and record 3 follows
  // record 3 among equal keys.
  Insert(t, CharKey("N3", 10), 3);
  Insert(t, CharKey("N99", 10), 99);
  // images[4] is record 5, with NAME from byte 1. The record changes while its old key N5 stays in
  // the index.
  rs.images[4].replace(1, 10, "CHANGED   ");
  RecordSource source = rs.Source();
  CheckOutcome c = Check(t, &source);
  EXPECT_TRUE(Mentions(c, "the key is not the key of record 5")) << Describe(c);
  EXPECT_TRUE(Mentions(c, "record 7: no key")) << Describe(c);
  EXPECT_TRUE(Mentions(c, "record 3: 2 keys")) << Describe(c);
  EXPECT_TRUE(Mentions(c, "record 99 is beyond the table's 50 records")) << Describe(c);
  EXPECT_TRUE(Mentions(c, "equal keys out of record number order (3 after 3)")) << Describe(c);
  EXPECT_EQ(c.faults, 5u) << Describe(c);
}

TEST_F(IndexCheckTest, AForConditionDecidesWhichRecordsHaveKeys) {
  const std::string path = Path("FOR.MDX");
  NewTagDefinition d = Definition("POSITIVE", "NAME", 'C', 10);
  d.forExpression = "QTY > 0";
  ASSERT_EQ(AddTag(path, d, 2), 0);
  IndexTag* t = Tag(path, "POSITIVE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(LoadLe16(t->desc + kIndexDescSubset), 1);
  Records rs = MakeRecords(40);
  for (uint32_t r = 1; r <= 40; r += 2) Insert(t, CharKey("N" + std::to_string(r), 10), r);
  RecordSource source = rs.Source();
  CheckOutcome c = Check(t, &source);
  EXPECT_EQ(c.faults, 0u) << Describe(c);
  // N2 is the right key for record 2, but its QTY is -1, so no entry should exist.
  Insert(t, CharKey("N2", 10), 2);
  c = Check(t, &source);
  EXPECT_TRUE(Mentions(c, "record 2: outside the FOR condition, yet it has a key")) << Describe(c);
}

}  // namespace
}  // namespace indextest::index_check_test
