// The tag definitions read for a rebuild: from the MDX and NDX fixtures and damaged copies of
// them, from the compound files the generator of tests/fixtures/repair writes from the layout,
// and the hostile compound files it writes, each refused with its code without a byte written
// past the descriptions the caller gave room for.
#include "storage/index/tag_definitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "error_stack.h"
#include "file_bytes.h"
#include "run_orval.h"
#include "storage/index/mdx_format.h"
#include "test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Definition {
  std::string path, tag, key, condition;
  uint16_t unique = 0, descending = 0, maintained = 0, subset = 0, expressionKey = 0, keyLength = 0, blockSize = 0;
};

std::string Text(const uint8_t* d, size_t at, size_t size) {
  const void* nul = std::memchr(d + at, 0, size);
  EXPECT_NE(nul, nullptr) << "a text without its NUL at " << at;
  return nul ? std::string(reinterpret_cast<const char*>(d + at)) : std::string();
}

Definition Decode(const uint8_t* d) {
  Definition x;
  x.path = Text(d, kIndexDescPath, kIndexDescPathSize);
  x.tag = Text(d, kIndexDescTagName, kIndexDescTagNameSize);
  x.key = Text(d, kIndexDescKeyExpression, kIndexDescExpressionSize);
  x.condition = Text(d, kIndexDescForExpression, kIndexDescExpressionSize);
  x.unique = LoadLe16(d + kIndexDescUnique);
  x.descending = LoadLe16(d + kIndexDescDescending);
  x.maintained = LoadLe16(d + kIndexDescMaintained);
  x.subset = LoadLe16(d + kIndexDescSubset);
  x.expressionKey = LoadLe16(d + kIndexDescExpressionKey);
  x.keyLength = LoadLe16(d + kIndexDescKeyLength);
  x.blockSize = LoadLe16(d + kIndexDescBlockSize);
  return x;
}

// Room for capacity descriptions and a guard after them that no reader may touch.
constexpr size_t kGuard = 64;
struct Descriptions {
  explicit Descriptions(uint16_t capacity) : capacity(capacity), bytes(capacity * kIndexDescSize + kGuard, 0) {}
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = capacity * kIndexDescSize; i < bytes.size(); ++i)
      if (bytes[i] != 0) return false;
    return true;
  }
  Definition At(uint16_t i) const { return Decode(bytes.data() + i * kIndexDescSize); }
  uint16_t capacity;
  Bytes bytes;
};

std::string Repair(const std::string& name) { return testenv::FixturesDir() + "/repair/" + name; }
std::string IndexFixture(const std::string& name) { return testenv::FixturesDir() + "/index/" + name; }

std::string Last(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class TagDefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override { host::ClearReportedErrors(); }
  std::string Copy(const std::string& from, const std::string& name) {
    std::filesystem::copy_file(from, dir_.File(name));
    return dir_.File(name);
  }
  testenv::TempDir dir_;
};

// The compound file beside CUSTOMER.DBF, as one leaf and as leaves of 5-byte records under an
// interior root: the tags in directory order (by name), each of the MDX file of the same name.
class CompoundLayouts : public TagDefinitionsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CompoundLayouts, OneDescriptionATagInDirectoryOrder) {
  const std::string path = Repair(GetParam());
  uint16_t count = 0;
  ASSERT_EQ(CountCompoundTags(path.c_str(), &count), 0);
  ASSERT_EQ(count, 6);
  Descriptions d(count);
  ASSERT_EQ(ReadCompoundTags(path.c_str(), count, d.data(), &count), 0);
  ASSERT_EQ(count, 6);
  EXPECT_TRUE(d.GuardIntact());
  const std::string mdx = path.substr(0, path.size() - 3) + "MDX";
  struct Want {
    const char* tag;
    const char* key;
    const char* condition;
    uint16_t keyLength, unique, descending;
  };
  const Want want[] = {{"BALANCE", "BALANCE", "", 12, 0, 0},
                       {"CITYNAME", "CITY+NAME", "", 34, 0, 1},
                       {"DEBTORS", "NAME", "BALANCE < 0", 20, 0, 0},
                       {"JOINED", "JOINED", "", 8, 1, 0},
                       {"NAME", "NAME", "", 20, 0, 0},
                       {"UNAME", "UPPER(NAME)", "", 20, 0, 0}};
  for (uint16_t i = 0; i < count; ++i) {
    const Definition x = d.At(i);
    SCOPED_TRACE(want[i].tag);
    EXPECT_EQ(x.path, mdx);
    EXPECT_EQ(x.tag, want[i].tag);
    EXPECT_EQ(x.key, want[i].key);
    EXPECT_EQ(x.expressionKey, 1);
    EXPECT_EQ(x.condition, want[i].condition);
    EXPECT_EQ(x.subset, *want[i].condition ? 1 : 0);
    EXPECT_EQ(x.keyLength, want[i].keyLength);
    EXPECT_EQ(x.unique, want[i].unique);
    EXPECT_EQ(x.descending, want[i].descending);
    EXPECT_EQ(x.maintained, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CompoundLayouts, ::testing::Values("CUSTOMER.CDX", "SPLIT.CDX"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

TEST_F(TagDefinitionsTest, FortySevenCompoundTagsAreReadAndFortyEightRefused) {
  const std::string path47 = Repair("TAGS47.CDX");
  uint16_t count = 0;
  ASSERT_EQ(CountCompoundTags(path47.c_str(), &count), 0);
  ASSERT_EQ(count, 47);
  Descriptions d(47);
  ASSERT_EQ(ReadCompoundTags(path47.c_str(), 47, d.data(), &count), 0);
  EXPECT_TRUE(d.GuardIntact());
  for (uint16_t i = 0; i < 47; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "T%02u", i + 1u);
    EXPECT_EQ(d.At(i).tag, name);
    EXPECT_EQ(Last(d.At(i).path), "TAGS47.MDX");
  }
  const std::string path48 = Repair("TAGS48.CDX");
  EXPECT_EQ(CountCompoundTags(path48.c_str(), &count), ErrTooManyTags);
  EXPECT_EQ(count, 0);
  Descriptions d48(47);
  EXPECT_EQ(ReadCompoundTags(path48.c_str(), 47, d48.data(), &count), ErrTooManyTags);
  EXPECT_TRUE(d48.GuardIntact());
}

// A file whose directory grew after it was counted is refused rather than read in part.
TEST_F(TagDefinitionsTest, MoreCompoundTagsThanRoomAreRefused) {
  const std::string path = Repair("CUSTOMER.CDX");
  Descriptions d(5);
  uint16_t count = 9;
  EXPECT_EQ(ReadCompoundTags(path.c_str(), 5, d.data(), &count), ErrTooManyTags);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(d.GuardIntact());
}

// An expression of length 1 is its NUL alone: no expression key, which a build refuses.
TEST_F(TagDefinitionsTest, AnEmptyCompoundKeyIsNoExpressionKey) {
  const std::string path = Repair("EMPTYKEY.CDX");
  Descriptions d(2);
  uint16_t count = 0;
  ASSERT_EQ(ReadCompoundTags(path.c_str(), 2, d.data(), &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(d.At(0).tag, "EMPTY");
  EXPECT_EQ(d.At(0).expressionKey, 0);
  EXPECT_EQ(d.At(0).key, "");
  EXPECT_EQ(d.At(1).tag, "NAME");
  EXPECT_EQ(d.At(1).expressionKey, 1);
}

// Every hostile file of the generator breaks one bound and is refused with ErrReadFailed, both
// when counted and when read, the failure reported with the file's path.
TEST_F(TagDefinitionsTest, HostileCompoundFilesAreRefused) {
  const std::string dir = Repair("hostile");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string path = e.path().string();
    SCOPED_TRACE(Last(path));
    ++files;
    uint16_t count = 7;
    Descriptions d(47);
    const Result read = ReadCompoundTags(path.c_str(), 47, d.data(), &count);
    EXPECT_EQ(read, ErrReadFailed);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(d.GuardIntact());
    auto errors = host::ReportedErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().text, path);
    // Only the tag headers are not read when counting: their faults pass the count.
    const std::string name = Last(path);
    const bool inTagHeader =
        name == "LONGKEY.CDX" || name == "LONGFOR.CDX" || name == "NOTERM.CDX" || name == "TAGHEADERPAST.CDX";
    EXPECT_EQ(CountCompoundTags(path.c_str(), &count), inTagHeader ? Result{0} : Result{ErrReadFailed});
  }
  EXPECT_EQ(files, 15u);
}

TEST_F(TagDefinitionsTest, MissingFilesAreIndexNotFound) {
  uint16_t count = 3;
  const std::string cdx = dir_.File("NONE.CDX");
  EXPECT_EQ(CountCompoundTags(cdx.c_str(), &count), ErrIndexNotFound);
  EXPECT_EQ(count, 0);
  auto errors = host::ReportedErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().text, cdx);
  const std::string mdx = dir_.File("NONE.MDX");
  EXPECT_EQ(CountIndexTags(mdx.c_str(), &count), ErrIndexNotFound);
}

// The MDX fixtures: every tag of the file, with the file's production flag and block size.
TEST_F(TagDefinitionsTest, MdxTagsAsTheFileDefinesThem) {
  const std::string path = IndexFixture("ORDERS.MDX");
  uint16_t count = 0;
  ASSERT_EQ(CountIndexTags(path.c_str(), &count), 0);
  ASSERT_EQ(count, 7);
  Descriptions d(7);
  ASSERT_EQ(ReadIndexTags(path.c_str(), 7, d.data(), &count), 0);
  EXPECT_TRUE(d.GuardIntact());
  struct Want {
    const char* tag;
    const char* key;
    const char* condition;
    uint16_t unique, descending;
  };
  const Want want[] = {{"ORDNO", "ORDNO", "", 0, 0},
                       {"CUSTUP", "UPPER(CUSTOMER)", "", 0, 0},
                       {"OPENORD", "ORDNO", "STATUS = \"O\"", 0, 0},
                       {"AMOUNT", "AMOUNT", "", 0, 1},
                       {"BIGCUST", "CUSTOMER", "AMOUNT > 1000", 0, 0},
                       {"SHIPPED", "SHIPPED", "", 0, 0},
                       {"STATUS", "STATUS", "", 1, 0}};
  // The tag table keeps the tags in the order the file's history left them.
  for (const Want& w : want) {
    SCOPED_TRACE(w.tag);
    bool found = false;
    for (uint16_t i = 0; i < count; ++i) {
      const Definition x = d.At(i);
      if (x.tag != w.tag) continue;
      found = true;
      EXPECT_EQ(x.path, path);
      EXPECT_EQ(x.key, w.key);
      EXPECT_EQ(x.condition, w.condition);
      EXPECT_EQ(x.subset, *w.condition ? 1 : 0);
      EXPECT_EQ(x.unique, w.unique);
      EXPECT_EQ(x.descending, w.descending);
      EXPECT_EQ(x.expressionKey, 1);
      EXPECT_EQ(x.maintained, 1);
      EXPECT_EQ(x.blockSize, 1024);
    }
    EXPECT_TRUE(found);
  }
}

// In blocks of one page the tag header is that page: nothing past it is taken for a FOR
// condition.
TEST_F(TagDefinitionsTest, MdxTagsOfOnePageBlocksHaveNoCondition) {
  const std::string path = IndexFixture("STAFF.MDX");
  Descriptions d(47);
  uint16_t count = 0;
  ASSERT_EQ(ReadIndexTags(path.c_str(), 47, d.data(), &count), 0);
  ASSERT_EQ(count, 6);
  for (uint16_t i = 0; i < count; ++i) {
    EXPECT_EQ(d.At(i).subset, 0) << d.At(i).tag;
    EXPECT_EQ(d.At(i).condition, "");
    EXPECT_EQ(d.At(i).blockSize, 512);
  }
  EXPECT_EQ(d.At(5).tag, "CITYNAME");
  EXPECT_EQ(d.At(5).key, "CITY+NAME");
  EXPECT_EQ(d.At(5).descending, 1);
}

TEST_F(TagDefinitionsTest, NdxFileGivesOneDescription) {
  const std::string path = IndexFixture("ITEMCODE.NDX");
  uint16_t count = 0;
  ASSERT_EQ(CountIndexTags(path.c_str(), &count), 0);
  ASSERT_EQ(count, 1);
  Descriptions d(1);
  ASSERT_EQ(ReadIndexTags(path.c_str(), 1, d.data(), &count), 0);
  const Definition x = d.At(0);
  EXPECT_EQ(x.path, path);
  EXPECT_EQ(x.tag, "");
  EXPECT_EQ(x.key, "CODE");
  EXPECT_EQ(x.expressionKey, 1);
  EXPECT_EQ(x.maintained, 0);
  EXPECT_EQ(x.blockSize, 512);
  EXPECT_TRUE(d.GuardIntact());
}

// The definitions outlive damage to the trees: a file whose nodes are overwritten still gives
// every tag.
TEST_F(TagDefinitionsTest, DamagedNodesLeaveTheDefinitionsReadable) {
  const std::string path = Copy(IndexFixture("ORDERS.MDX"), "ORDERS.MDX");
  Bytes b = testenv::ReadFileBytes(path);
  Bytes sound(b);
  uint16_t count = 0;
  Descriptions before(7);
  ASSERT_EQ(ReadIndexTags(path.c_str(), 7, before.data(), &count), 0);
  // Every block that is no tag header gets garbage.
  std::vector<uint32_t> headers;
  for (uint16_t i = 1; i <= 7; ++i) headers.push_back(LoadLe32(b.data() + mdx::kTagTableOffset + 32 * i));
  for (uint32_t page = mdx::kHeaderPages; page * 512 < b.size(); page += 2) {
    if (std::find(headers.begin(), headers.end(), page) != headers.end()) continue;
    std::memset(b.data() + page * 512, 0xA5, 1024);
  }
  testenv::WriteFileBytes(path, b);
  Descriptions after(7);
  ASSERT_EQ(ReadIndexTags(path.c_str(), 7, after.data(), &count), 0);
  EXPECT_EQ(after.bytes, before.bytes);
}

// Damage where the definitions are: each case changes the sound ORDERS.MDX and is refused.
struct MdxDamage {
  const char* name;
  void (*damage)(Bytes& b);
  Result result;
};

uint8_t* Entry(Bytes& b, int i) { return b.data() + mdx::kTagTableOffset + 32 * i; }
uint8_t* TagHeader(Bytes& b, int i) { return b.data() + LoadLe32(Entry(b, i)) * 512; }

const MdxDamage kMdxDamage[] = {
    {"TagCountAbove47", [](Bytes& b) { b[mdx::kTagsInUse] = 48; }, ErrFileCorrupt},
    {"TagHeaderInTheTagTable", [](Bytes& b) { StoreLe32(Entry(b, 2), 2); }, ErrFileCorrupt},
    {"TagHeaderOffItsBlock", [](Bytes& b) { StoreLe32(Entry(b, 2), LoadLe32(Entry(b, 2)) + 1); }, ErrFileCorrupt},
    {"TagHeaderPastTheFile", [](Bytes& b) { StoreLe32(Entry(b, 2), static_cast<uint32_t>(b.size() / 512)); },
     ErrFileCorrupt},
    {"KeyExpressionWithoutNul", [](Bytes& b) { std::memset(TagHeader(b, 1) + mdx::kTagKeyExpression, 'A', 221); },
     ErrFileCorrupt},
    // 230 characters fit the file's FOR field but not a description's.
    {"ConditionLongerThanADescriptionHolds",
     [](Bytes& b) {
       uint8_t* h = TagHeader(b, 3);
       std::memset(h + mdx::kTagForExpression, 'X', 230);
       h[mdx::kTagForExpression + 230] = 0;
     },
     ErrFileCorrupt},
    {"BlockGeometry", [](Bytes& b) { StoreLe16(b.data() + mdx::kPagesPerBlock, 3); }, ErrFileCorrupt},
    {"ShortTagTable", [](Bytes& b) { b.resize(1000); }, ErrFileCorrupt},
};

class MdxDamageCases : public TagDefinitionsTest, public ::testing::WithParamInterface<MdxDamage> {};

TEST_P(MdxDamageCases, AreRefusedWithACode) {
  const std::string path = Copy(IndexFixture("ORDERS.MDX"), "ORDERS.MDX");
  Bytes b = testenv::ReadFileBytes(path);
  GetParam().damage(b);
  testenv::WriteFileBytes(path, b);
  Descriptions d(47);
  uint16_t count = 0;
  EXPECT_EQ(ReadIndexTags(path.c_str(), 47, d.data(), &count), GetParam().result);
  EXPECT_TRUE(d.GuardIntact());
}

INSTANTIATE_TEST_SUITE_P(Cases, MdxDamageCases, ::testing::ValuesIn(kMdxDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// A tag name that fills its 11 bytes is taken whole; the header fields that tell MDX from NDX
// keep a file whose creation month was lost an MDX file.
TEST_F(TagDefinitionsTest, NamesOfElevenBytesAndALostMonth) {
  const std::string path = Copy(IndexFixture("ORDERS.MDX"), "ORDERS.MDX");
  Bytes b = testenv::ReadFileBytes(path);
  std::memcpy(Entry(b, 1) + mdx::kEntryName, "ABCDEFGHIJK", 11);
  b[mdx::kCreationDate + 1] = 0;
  testenv::WriteFileBytes(path, b);
  Descriptions d(47);
  uint16_t count = 0;
  ASSERT_EQ(ReadIndexTags(path.c_str(), 47, d.data(), &count), 0);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(d.At(0).tag, "ABCDEFGHIJK");
}

// A file that is no MDX file by its header reads as NDX, whatever its name says:
// one description from its first bytes; with no NUL in the NDX expression field it is refused.
TEST_F(TagDefinitionsTest, NdxBytesReadAsNdxWhateverTheFileIsCalled) {
  const std::string path = Copy(IndexFixture("ITEMCODE.NDX"), "X.MDX");
  uint16_t count = 0;
  Descriptions d(47);
  ASSERT_EQ(ReadIndexTags(path.c_str(), 47, d.data(), &count), 0);
  EXPECT_EQ(count, 1);
  Bytes b = testenv::ReadFileBytes(path);
  std::memset(b.data() + 24, 'K', 220);
  testenv::WriteFileBytes(path, b);
  EXPECT_EQ(ReadIndexTags(path.c_str(), 47, d.data(), &count), ErrFileCorrupt);
}

// The generator still makes the committed files, byte for byte.
TEST_F(TagDefinitionsTest, TheGeneratorMakesTheCommittedFiles) {
  std::filesystem::create_directory(dir_.File("out"));
  std::string out, err;
  const int status = RunPythonFile(ORVAL_CDX_GENERATOR, {dir_.File("out")}, dir_, &out, &err);
  ASSERT_NE(status, -1) << "no /usr/bin/python3";
  ASSERT_EQ(status, 0) << err;
  size_t compared = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.File("out"))) {
    if (!e.is_regular_file()) continue;
    const std::string relative = std::filesystem::relative(e.path(), dir_.File("out")).string();
    EXPECT_EQ(testenv::ReadFileBytes(e.path().string()), testenv::ReadFileBytes(Repair(relative))) << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 22u);
}

}  // namespace
