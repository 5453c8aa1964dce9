// Values read back from memo files of the three forms: the fixtures the peers wrote, and files
// built here at the block boundaries that matter.
#include <gtest/gtest.h>

#include "memo_test_files.h"
#include "test_env.h"

namespace memotest {
namespace {

// Opens for reading only and exclusively. A failure is only recorded here, so m may still be null:
// callers check it with ASSERT_TRUE before they use it.
MemoFile* OpenOk(Form form, const std::string& path) {
  MemoFile* m = nullptr;
  EXPECT_EQ(OpenMemo(form, path, 1, 0, &m), 0) << path;
  return m;
}

// Closes the file on every way out of a test, including a failed ASSERT. Where a test has a
// TempDir, that is declared first, so the file is closed before the directory object is destroyed.
// A copy would close the same file twice.
struct Closer {
  MemoFile* m;
  ~Closer() {
    if (m) m->ops->CloseMemo(m);
  }
};

TEST(MemoRead, Level3FixtureValuesEndAtTheirTerminator) {
  MemoFile* m = OpenOk(Form::Dbt3, testenv::FixturesDir() + "/peer/MEMO3.DBT");
  ASSERT_TRUE(m);
  Closer closer{m};
  const std::pair<uint32_t, std::string> cases[] = {
      {1, "first alpha"}, {2, ""}, {3, "line one\r\nline two, \"quoted\""}, {4, std::string(60 * 4, 'x')}};
  for (const auto& [block, want] : cases) {
    std::string value;
    ASSERT_EQ(ReadValue(m, Reference(block), &value), 0) << block;
    // The 240 'x' in the table only stand for the length of this value; its real content is "beta"
    // 60 times, checked four bytes at a time.
    if (block == 4) {
      ASSERT_EQ(value.size(), 240u);
      for (size_t i = 0; i < value.size(); i += 4) ASSERT_EQ(value.substr(i, 4), "beta");
    } else {
      EXPECT_EQ(value, want) << block;
    }
  }
}

TEST(MemoRead, FptFixtureValueHasItsStoredLength) {
  MemoFile* m = OpenOk(Form::Fpt, testenv::FixturesDir() + "/peer/FOXP.FPT");
  ASSERT_TRUE(m);
  Closer closer{m};
  uint16_t kind = 0, headerSize = 0, blockSize = 0;
  // Each output of GetMemoInfo may be null when it isn't wanted: this call asks for the kind
  // alone, the next one for the two sizes alone.
  ASSERT_EQ(m->ops->GetMemoInfo(m, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, kMemoKindFpt);
  ASSERT_EQ(m->ops->GetMemoInfo(m, nullptr, &headerSize, &blockSize), 0);
  EXPECT_EQ(headerSize, 8);
  EXPECT_EQ(blockSize, 128);
  std::string value;
  ASSERT_EQ(ReadValue(m, Reference(4), &value), 0);
  // The value comes back as raw bytes, with 0xE8 not converted to another character set. The
  // escape ends before 'm', which is no hex digit.
  EXPECT_EQ(value, "first cr\xE8me");
}

// Values at the block boundaries of each form, read back in odd-sized pieces.
struct BuiltCase {
  const char* name;
  Form form;
  uint16_t blockSize;
};

class BuiltFileTest : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltFileTest, EveryValueReadsBackWhole) {
  const BuiltCase& c = GetParam();
  std::vector<std::string> values;
  // The 8-byte header and blockSize - 8 data bytes fill one block exactly, as do blockSize - 2
  // bytes and the two level-3 terminators. One byte more spills into the next block. 70000 is more
  // than a uint16_t count can ask for, so even the largest piece needs a second read.
  const size_t sizes[] = {0, 1, 7, 8, c.blockSize - 8u, c.blockSize - 2u, c.blockSize - 1u, c.blockSize, 5000, 70000};
  for (size_t n : sizes) {
    std::string v(n, '\0');
    // Only letters, so no level-3 value holds its own terminator. The length shifts the start: 7
    // bytes begin with 'h', 8 bytes with 'i', which shows up a read from the wrong value.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>('a' + (i * 7 + n) % 26);
    values.push_back(v);
  }
  std::vector<uint32_t> blocks;
  Bytes file = c.form == Form::Dbt3   ? Dbt3File(values, &blocks)
               : c.form == Form::Dbt4 ? Dbt4File(c.blockSize, values, &blocks)
                                      : FptFile(c.blockSize, values, &blocks);
  testenv::TempDir dir;
  WriteFile(dir.File("T.MEM"), file);
  MemoFile* m = OpenOk(c.form, dir.File("T.MEM"));
  ASSERT_TRUE(m);
  Closer closer{m};
  for (size_t i = 0; i < values.size(); ++i) {
    // Pieces of 7 bytes don't divide the block sizes, so reads start and end at odd places across
    // the block boundaries; 65535 is the largest count the parameter can carry.
    for (uint16_t piece : {uint16_t{7}, uint16_t{4096}, uint16_t{65535}}) {
      std::string value;
      ASSERT_EQ(ReadValue(m, Reference(blocks[i]), &value, piece), 0) << "value " << i << " piece " << piece;
      EXPECT_EQ(value, values[i]) << "value " << i << " piece " << piece;
    }
  }
}

std::string BuiltName(const ::testing::TestParamInfo<BuiltCase>& info) { return info.param.name; }

// Dbt3File takes no block size, so the level-3 case must say 512 for the lengths above to meet its
// boundaries.
INSTANTIATE_TEST_SUITE_P(Forms, BuiltFileTest,
                         ::testing::Values(BuiltCase{"Level3", Form::Dbt3, 512},
                                           BuiltCase{"Level4Small", Form::Dbt4, 64},
                                           BuiltCase{"Level4", Form::Dbt4, 1024}, BuiltCase{"FptSmall", Form::Fpt, 32},
                                           BuiltCase{"Fpt", Form::Fpt, 512}),
                         BuiltName);

// A read that starts inside the value but asks past the file's end brings what the file holds.
TEST(MemoRead, ReadPastTheFileEndIsShort) {
  testenv::TempDir dir;
  std::vector<uint32_t> blocks;
  Bytes file = FptFile(64, {"0123456789"}, &blocks);
  // The file is 512 header bytes and one 64-byte block, 576 in all. The value uses 8 + 10 = 18
  // bytes of its block, so cutting 46 leaves 530.
  file.resize(file.size() - (64 - 18));  // the value's block ends right after its data
  WriteFile(dir.File("T.FPT"), file);
  MemoFile* m = OpenOk(Form::Fpt, dir.File("T.FPT"));
  ASSERT_TRUE(m);
  Closer closer{m};
  uint8_t buffer[100];
  uint16_t got = 0;
  const std::string ref = Reference(blocks[0]);
  // Called directly because ReadValue would trim the request to the value's length. From offset 4
  // only 6 of the 10 bytes remain, which is a success with a short count; from offset 10 nothing
  // remains, which is an error with a count of 0.
  ASSERT_EQ(m->ops->ReadValueData(m, reinterpret_cast<const uint8_t*>(ref.data()), 4, 100, buffer, &got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "456789");
  EXPECT_EQ(m->ops->ReadValueData(m, reinterpret_cast<const uint8_t*>(ref.data()), 10, 100, buffer, &got),
            ErrMemoCorrupt);
  EXPECT_EQ(got, 0);
}

TEST(MemoRead, ReferencesParseAsTheRecordHoldsThem) {
  const std::pair<std::string, uint32_t> cases[] = {{"         7", 7},
                                                    {"          ", 0},
                                                    {"0000000012", 12},
                                                    {"12        ", 12},
                                                    {"4294967295", 4294967295u},
                                                    {std::string(10, '\0'), 0},
                                                    {std::string("    9\0\0\0\0\0", 10), 9}};
  for (const auto& [text, want] : cases) {
    // Starts at 99 so that an expected 0 must have been stored by the parser.
    uint32_t block = 99;
    EXPECT_TRUE(ParseMemoReference(reinterpret_cast<const uint8_t*>(text.data()), &block)) << text;
    EXPECT_EQ(block, want) << text;
  }
  // Not a block number: never read as no value.
  for (const std::string& text :
       {std::string("        -1"), std::string("  12  34  "), std::string("       12x"),
        std::string("\x01\x02\x03\x04      "), std::string("4294967296"), std::string("9999999999")}) {
    uint32_t block = 99;
    // 4294967296 is one more than a uint32_t holds. Wrapped around it would become 0, which is
    // what a blank reference gives.
    EXPECT_FALSE(ParseMemoReference(reinterpret_cast<const uint8_t*>(text.data()), &block)) << text;
  }
  uint32_t block = 0;
  EXPECT_TRUE(ParseMemoReference(nullptr, &block));
  EXPECT_EQ(block, 0u);
}

}  // namespace
}  // namespace memotest
