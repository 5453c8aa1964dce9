// The index files of a protected table: MDX nodes enciphered from byte 8, NDX pages whole, the
// expression part of every tag header; keys inserted, sought, deleted and walked through the
// cipher, the files read back by the structure check and, deciphered, by the independent
// checker; and the key an open must bring.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "index_fixture.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"
#include "storage/index/tag_definitions.h"
#include "table_key.h"

namespace indextest {
namespace {

// The plain file the enciphered one stands for, deciphered by the layouts alone: tag headers
// (found through the MDX tag table) from byte 24, MDX blocks from byte 8, NDX pages whole, and
// the enciphered flags cleared.
Bytes DecipheredIndex(Bytes b, bool isMdx, const GroupTableKey& key) {
  auto header = [&](size_t at) {
    cipher::Decipher(b.data() + at + mdx::kTagKeyExpression, mdx::kTagCipheredSize, key.bytes());
    b[at + mdx::kTagEnciphered] = 0;
  };
  if (!isMdx) {
    header(0);
    for (size_t at = ndx::kPageSize; at + ndx::kPageSize <= b.size(); at += ndx::kPageSize)
      cipher::Decipher(b.data() + at, ndx::kPageSize, key.bytes());
    return b;
  }
  const uint16_t blockSize = LoadLe16(b.data() + mdx::kBlockSize);
  std::vector<uint32_t> headers;
  for (uint8_t i = 1; i <= b[mdx::kTagsInUse]; ++i)
    headers.push_back(LoadLe32(b.data() + mdx::kTagTableOffset + i * mdx::kTagEntrySize + mdx::kEntryHeaderPage));
  for (size_t at = mdx::kHeaderBytes; at + blockSize <= b.size(); at += blockSize) {
    if (std::count(headers.begin(), headers.end(), at / mdx::kPageSize))
      header(at);
    else
      cipher::Decipher(b.data() + at + mdx::kNodeCipherStart, blockSize - mdx::kNodeCipherStart, key.bytes());
  }
  return b;
}

// A file of that name in a directory of its own inside dir: an MDX file must carry its table's
// name, so the deciphered copy cannot lie beside the original.
std::string PlainPath(const testenv::TempDir& dir, const char* name) {
  std::filesystem::create_directories(dir.File("plain"));
  return dir.File("plain/") + name;
}

struct CipherFileCase {
  const char* name;
  bool isMdx;
  uint16_t pagesPerBlock;
};

class IndexCipherTest : public IndexTest, public ::testing::WithParamInterface<CipherFileCase> {
 protected:
  const GroupTableKey key_{"SALES"};
  std::string path_;

  void SetUp() override {
    IndexTest::SetUp();
    tableKey_ = key_.words;
  }
  // A file of the case with a tag NAME over CODE C(20).
  void Make(const CipherFileCase& c) {
    path_ = Path(c.isMdx ? "CUST.MDX" : "CUST.NDX");
    if (c.isMdx)
      ASSERT_EQ(AddTag(path_, Definition("NAME", "CODE", 'C', 20), c.pagesPerBlock), 0);
    else
      ASSERT_EQ(CreateNdxFile(path_.c_str(), Definition("", "CODE", 'C', 20), 0, key_.words), 0);
  }
  const char* TagName() const { return GetParam().isMdx ? "NAME" : nullptr; }
  void Release() {
    CloseAll();
    EngineCacheReleaseClass(kCacheClassIndex);
  }
};

// Enough keys for a tree of several levels, in random order, a third of them deleted again, so
// that nodes split, empty and are written back enciphered many times.
TEST_P(IndexCipherTest, KeysRoundTripAndTheFileIsSoundOnceDeciphered) {
  const CipherFileCase& c = GetParam();
  Make(c);
  IndexTag* t = Tag(path_, TagName());
  ASSERT_NE(t, nullptr);
  std::mt19937 random(7);
  std::vector<Entry> held;
  for (uint32_t r = 1; r <= 1200; ++r) held.emplace_back(CharKey("C" + std::to_string(random() % 5000), 20), r);
  for (const Entry& e : held) Insert(t, e.first, e.second);
  std::shuffle(held.begin(), held.end(), random);
  for (size_t i = 0; i < 400; ++i) ASSERT_TRUE(Delete(t, held[i].first, held[i].second));
  held.erase(held.begin(), held.begin() + 400);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(WalkForward(t), held);
  Release();

  t = Tag(path_, TagName());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WalkForward(t), held) << "read back from the file";
  std::vector<Entry> backward = held;
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(WalkBackward(t), backward);
  EXPECT_TRUE(Delete(t, held[17].first, held[17].second)) << "sought by key and record";
  held.erase(held.begin() + 17);
  const CheckOutcome check = Check(t);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  EXPECT_EQ(check.summaries[0].keys, held.size());
  EXPECT_GE(check.summaries[0].depth, 2);
  Release();

  const Bytes file = ReadFile(path_);
  const size_t tagHeader =
      c.isMdx ? LoadLe32(file.data() + mdx::kTagTableOffset + mdx::kTagEntrySize + mdx::kEntryHeaderPage) * 512 : 0;
  EXPECT_EQ(file[tagHeader + mdx::kTagEnciphered], 1);
  EXPECT_NE(std::memcmp(file.data() + tagHeader + mdx::kTagKeyExpression, "CODE", 5), 0)
      << "the key expression lies in the clear";
  const Bytes plain = DecipheredIndex(file, c.isMdx, key_);
  EXPECT_EQ(std::memcmp(plain.data() + tagHeader + mdx::kTagKeyExpression, "CODE", 5), 0);
  const std::string plainPath = PlainPath(dir_, c.isMdx ? "CUST.MDX" : "CUST.NDX");
  WriteFile(plainPath, plain);
  const CheckerRun run = RunIndexChecker(plainPath);
  EXPECT_EQ(run.status, 0) << run.output;
  tableKey_ = nullptr;
  IndexTag* p = Tag(plainPath, TagName());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(WalkForward(p), held) << "the deciphered file read as a plain one";
}

// A tag is opened only with the key its file was made with: no key, and a key for a plain
// file, are a damaged index to the opener; an object open, or parked, under one key serves no
// other opener.
TEST_P(IndexCipherTest, OpeningNeedsTheFilesKey) {
  const CipherFileCase& c = GetParam();
  Make(c);
  IndexTag* t = nullptr;
  {
    IndexTag* first = Tag(path_, TagName());
    ASSERT_NE(first, nullptr);
    Insert(first, CharKey("KEPT", 20), 1);
    const GroupTableKey other("STAFF");
    tableKey_ = other.words;
    EXPECT_EQ(OpenTag(path_, TagName(), &t), ErrBadPassword);
    tableKey_ = nullptr;
    EXPECT_EQ(OpenTag(path_, TagName(), &t), ErrBadPassword);
    Release();
  }
  tableKey_ = nullptr;
  EXPECT_EQ(OpenTag(path_, TagName(), &t), ErrIndexDamaged) << "the parked object is not handed out";
  const GroupTableKey other("STAFF");
  tableKey_ = other.words;
  EXPECT_NE(OpenTag(path_, TagName(), &t), 0) << "a wrong key deciphers no key expression";
  CloseAll();
  tableKey_ = key_.words;
  t = Tag(path_, TagName());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(WalkForward(t), (std::vector<Entry>{{CharKey("KEPT", 20), 1}}));
  Release();

  tableKey_ = nullptr;
  const std::string plain = Path(c.isMdx ? "PLAIN.MDX" : "PLAIN.NDX");
  if (c.isMdx)
    ASSERT_EQ(AddTag(plain, Definition("NAME", "CODE", 'C', 20), c.pagesPerBlock), 0);
  else
    ASSERT_EQ(CreateNdxFile(plain.c_str(), Definition("", "CODE", 'C', 20), 0), 0);
  tableKey_ = key_.words;
  EXPECT_EQ(OpenTag(plain, TagName(), &t), ErrIndexDamaged);
}

INSTANTIATE_TEST_SUITE_P(Files, IndexCipherTest,
                         ::testing::Values(CipherFileCase{"Mdx512", true, 1}, CipherFileCase{"Mdx1024", true, 2},
                                           CipherFileCase{"Mdx4096", true, 8}, CipherFileCase{"Ndx", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new NDX file of a protected table: the header is written as 256 bytes with its expression
// part enciphered, the empty root page enciphered whole.
TEST_F(IndexTest, ANewEncipheredNdxFile) {
  const GroupTableKey key("SALES");
  const std::string plainPath = Path("P.NDX"), path = Path("E.NDX");
  ASSERT_EQ(CreateNdxFile(plainPath.c_str(), Definition("", "NAME", 'C', 10), 0), 0);
  ASSERT_EQ(CreateNdxFile(path.c_str(), Definition("", "NAME", 'C', 10), 0, key.words), 0);
  const Bytes plain = ReadFile(plainPath), file = ReadFile(path);
  ASSERT_EQ(file.size(), plain.size());
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + ndx::kEnciphered, plain.begin()));
  EXPECT_EQ(file[ndx::kEnciphered], 1);
  Bytes back(file.begin(), file.end());
  ASSERT_EQ(cipher::Decipher(back.data() + 24, 228, key.bytes()), 0);
  ASSERT_EQ(cipher::Decipher(back.data() + 512, 512, key.bytes()), 0);
  back[ndx::kEnciphered] = 0;
  EXPECT_EQ(back, plain);
  EXPECT_NE(Bytes(file.begin() + 512, file.end()), Bytes(512, 0));
}

// Deleting a tag of an enciphered MDX file reads its first node from the enciphered part of
// its header; the blocks it frees serve the next tag.
TEST_F(IndexTest, TagsOfAnEncipheredMdxFileAreDeletedAndAdded) {
  const GroupTableKey key("SALES");
  tableKey_ = key.words;
  const std::string path = Path("CUST.MDX");
  ASSERT_EQ(AddTag(path, Definition("KEEP", "CODE", 'C', 20), 1), 0);
  ASSERT_EQ(AddTag(path, Definition("GONE", "NAME", 'C', 10), 1), 0);
  IndexTag* gone = Tag(path, "GONE");
  ASSERT_NE(gone, nullptr);
  for (uint32_t r = 1; r <= 300; ++r) Insert(gone, CharKey("G" + std::to_string(r), 10), r);
  CloseAll();
  IndexTag* keep = Tag(path, "KEEP");
  ASSERT_NE(keep, nullptr);
  bool last = false;
  ASSERT_EQ(DeleteMdxTag(keep->file, "GONE", 0, &last), 0);
  EXPECT_FALSE(last);
  const uint32_t before = static_cast<uint32_t>(ReadFile(path).size());
  CloseAll();
  ASSERT_EQ(AddTag(path, Definition("NEW", "NAME", 'C', 10), 1), 0);
  IndexTag* fresh = Tag(path, "NEW");
  ASSERT_NE(fresh, nullptr);
  for (uint32_t r = 1; r <= 200; ++r) Insert(fresh, CharKey("N" + std::to_string(r), 10), r);
  const CheckOutcome check = Check(fresh);
  EXPECT_EQ(check.faults, 0u) << Describe(check);
  CloseAll();
  EngineCacheReleaseClass(kCacheClassIndex);
  EXPECT_EQ(ReadFile(path).size(), before) << "the new tag lives in the freed blocks";
  const std::string plainPath = PlainPath(dir_, "CUST.MDX");
  WriteFile(plainPath, DecipheredIndex(ReadFile(path), true, key));
  const CheckerRun run = RunIndexChecker(plainPath);
  EXPECT_EQ(run.status, 0) << run.output;
}

// The enciphered seeds of the index fuzz target were enciphered from its plain seeds by the
// independent cipher (tests/cipher/cipher_reference.py) after the layouts alone: opened with
// their key, every tag walks as the plain seed's does and passes the structure check.
TEST_F(IndexTest, FilesEncipheredByTheIndependentCipherReadAsTheirPlainSeeds) {
  const GroupTableKey key("SALES");
  struct Seed {
    const char* plain;
    const char* tag;
  };
  for (const Seed& s : {Seed{"table_mdx", "NAME"}, Seed{"table_mdx", "QTY"}, Seed{"table_mdx", "BORN"},
                        Seed{"table_mdx", "CODE"}, Seed{"itemcode_ndx", nullptr}}) {
    SCOPED_TRACE(std::string(s.plain) + " " + (s.tag ? s.tag : ""));
    const std::string seeds = std::string(ORVAL_INDEX_FUZZ_SEEDS) + "/";
    const Bytes plain = ReadFile(seeds + s.plain), enciphered = ReadFile(seeds + s.plain + "_enciphered");
    ASSERT_GT(plain.size(), 1u);
    ASSERT_EQ(enciphered.size(), plain.size());
    EXPECT_NE(enciphered, plain);
    const std::string name = s.tag ? "TABLE.MDX" : "TABLE.NDX";
    WriteFile(Path(name.c_str()), Bytes(enciphered.begin() + 1, enciphered.end()));
    std::filesystem::create_directories(dir_.File("plain"));
    WriteFile(dir_.File("plain/" + name), Bytes(plain.begin() + 1, plain.end()));
    tableKey_ = nullptr;
    IndexTag* p = Tag(dir_.File("plain/" + name), s.tag);
    ASSERT_NE(p, nullptr);
    const std::vector<Entry> expected = WalkForward(p);
    tableKey_ = key.words;
    IndexTag* t = Tag(Path(name.c_str()), s.tag);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(WalkForward(t), expected);
    const CheckOutcome check = Check(t);
    EXPECT_EQ(check.faults, 0u) << Describe(check);
    CloseAll();
  }
}

// A damaged index is rebuilt from its own tag definitions: those of an enciphered one are read
// with the table's key, and read as the plain file's; without the key they cannot be read.
TEST_F(IndexTest, TagDefinitionsOfAnEncipheredIndexNeedItsKey) {
  const GroupTableKey key("SALES");
  for (const char* seed : {"table_mdx", "itemcode_ndx"}) {
    SCOPED_TRACE(seed);
    const std::string seeds = std::string(ORVAL_INDEX_FUZZ_SEEDS) + "/";
    const std::string name = std::string("TABLE.") + (std::string(seed) == "table_mdx" ? "MDX" : "NDX");
    const Bytes plain = ReadFile(seeds + seed), enciphered = ReadFile(seeds + seed + "_enciphered");
    std::filesystem::create_directories(dir_.File("plain"));
    WriteFile(dir_.File("plain/" + name), Bytes(plain.begin() + 1, plain.end()));
    WriteFile(Path(name.c_str()), Bytes(enciphered.begin() + 1, enciphered.end()));
    std::vector<uint8_t> expected(mdx::kMaxTags * kIndexDescSize), got(expected.size());
    uint16_t plainCount = 0, count = 0;
    ASSERT_EQ(ReadIndexTags(Path(("plain/" + name).c_str()).c_str(), mdx::kMaxTags, expected.data(), &plainCount), 0);
    EXPECT_EQ(ReadIndexTags(Path(name.c_str()).c_str(), mdx::kMaxTags, got.data(), &count), ErrFileCorrupt);
    ASSERT_EQ(ReadIndexTags(Path(name.c_str()).c_str(), mdx::kMaxTags, got.data(), &count, key.words), 0);
    ASSERT_EQ(count, plainCount);
    for (uint16_t i = 0; i < count; ++i) {
      const uint8_t* e = expected.data() + i * kIndexDescSize;
      const uint8_t* g = got.data() + i * kIndexDescSize;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(g + kIndexDescKeyExpression)),
                std::string(reinterpret_cast<const char*>(e + kIndexDescKeyExpression)))
          << i;
      EXPECT_TRUE(std::equal(e + kIndexDescTagName, e + kIndexDescSize, g + kIndexDescTagName)) << i;
    }
  }
}

}  // namespace
}  // namespace indextest
