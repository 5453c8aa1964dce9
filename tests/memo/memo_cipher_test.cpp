// The enciphered level-4 memo file of a protected table: values written and read back through
// the cipher, the bytes on disk block by block, the key an open needs, and shortening, freeing
// and copying enciphered values.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "memo_test_files.h"
#include "table_key.h"
#include "test_env.h"

namespace memotest {
namespace {

struct CipherMemo {
  MemoFile* m = nullptr;
  ~CipherMemo() { Close(); }
  Result Open(const std::string& path, const GroupTableKey* key, uint16_t shared = 0, uint16_t readOnly = 0) {
    Close();
    return OpenDbt4Memo(path.c_str(), readOnly, shared ? 0 : 1, shared, key ? key->words : nullptr, &m);
  }
  void Close() {
    if (m) {
      EXPECT_EQ(m->ops->CloseMemo(m), 0);
    }
    m = nullptr;
  }
};

// The file's block, deciphered with key.
Bytes DecipheredBlock(const Bytes& file, uint16_t blockSize, uint32_t block, const GroupTableKey& key) {
  Bytes b(file.begin() + size_t{block} * blockSize, file.begin() + size_t{block + 1} * blockSize);
  EXPECT_EQ(cipher::Decipher(b.data(), b.size(), key.bytes()), 0);
  return b;
}

// The header and data of the value at block, read from the file's deciphered blocks.
std::string ValueOnDisk(const Bytes& file, uint16_t blockSize, uint32_t block, const GroupTableKey& key) {
  Bytes first = DecipheredBlock(file, blockSize, block, key);
  if (LoadLe16(first.data()) != 0xFFFF || LoadLe16(first.data() + 2) != 8) return "<no value header>";
  const uint32_t length = LoadLe32(first.data() + 4) - 8;
  std::string value;
  for (uint32_t b = block; value.size() < length + 8; ++b) {
    if (size_t{b + 1} * blockSize > file.size()) return "<past the end>";
    Bytes plain = DecipheredBlock(file, blockSize, b, key);
    value.append(plain.begin(), plain.end());
  }
  return value.substr(8, length);
}

struct CipherCase {
  uint16_t blockSize;
  uint16_t shared;
};

class MemoCipherRoundTrip : public ::testing::TestWithParam<CipherCase> {};

// Lengths around the first block (which holds 8 header bytes fewer), whole blocks, 64 KB and
// more; pieces of several sizes, so that pieces end inside and on block ends.
TEST_P(MemoCipherRoundTrip, ValuesReadBackAndEveryValueBlockIsEnciphered) {
  const auto [blockSize, shared] = GetParam();
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt4File(path.c_str(), "T", blockSize, 1), 0);
  const GroupTableKey key("SALES");
  const size_t lengths[] = {1, 7, blockSize - 8u, blockSize - 7u, 2u * blockSize - 8, 65536, 70001, 0, 600};
  const uint32_t pieces[] = {1000, 3, 32768, 511};
  std::vector<std::string> values, refs;
  CipherMemo m;
  ASSERT_EQ(m.Open(path, &key, shared), 0);
  for (size_t i = 0; i < std::size(lengths); ++i) {
    values.push_back(AllBytes(lengths[i], static_cast<uint32_t>(i + 1)));
    std::string ref;
    ASSERT_EQ(WriteValue(m.m, values.back(), "", &ref, pieces[i % std::size(pieces)]), 0) << lengths[i];
    refs.push_back(ref);
  }
  for (uint16_t readPiece : {1000, 333, 4096}) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i].empty()) continue;
      std::string back;
      ASSERT_EQ(ReadValue(m.m, refs[i], &back, readPiece), 0) << lengths[i];
      EXPECT_EQ(back, values[i]) << lengths[i] << " read in pieces of " << readPiece;
    }
  }
  m.Close();

  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size() % blockSize, 0u);
  EXPECT_EQ(file[22], 0xFF);
  EXPECT_EQ(LoadLe16(file.data() + 20), blockSize) << "the header block stays plain";
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    uint32_t block = 0;
    ASSERT_EQ(std::sscanf(refs[i].c_str(), "%u", &block), 1);
    EXPECT_NE(LoadLe16(file.data() + size_t{block} * blockSize), 0xFFFF) << "value header on disk in the clear";
    EXPECT_EQ(ValueOnDisk(file, blockSize, block, key), values[i]) << lengths[i];
  }
  ASSERT_EQ(m.Open(path, &key, 0, 1), 0);
  std::string back;
  ASSERT_EQ(ReadValue(m.m, refs[5], &back), 0);
  EXPECT_EQ(back, values[5]);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, MemoCipherRoundTrip,
                         ::testing::Values(CipherCase{512, 0}, CipherCase{1024, 1}, CipherCase{64, 0},
                                           CipherCase{16 * 1024, 0}),
                         [](const auto& info) {
                           return std::to_string(info.param.blockSize) + (info.param.shared ? "Shared" : "");
                         });

// Values whose bytes were enciphered by hand, as another program writes them, read back; a
// wrong key meets a value header that is not one.
TEST(MemoCipher, ReadsValuesOthersEnciphered) {
  testenv::TempDir dir;
  const GroupTableKey key("SALES"), other("STAFF");
  std::vector<uint32_t> blocks;
  const std::vector<std::string> values = {"short", AllBytes(1500, 9)};
  Bytes file = Dbt4File(512, values, &blocks);
  file[22] = 0xFF;
  for (size_t at = 512; at < file.size(); at += 512) ASSERT_EQ(cipher::Encipher(file.data() + at, 512, key.bytes()), 0);
  WriteFile(dir.File("T.DBT"), file);
  CipherMemo m;
  ASSERT_EQ(m.Open(dir.File("T.DBT"), &key), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    std::string back;
    ASSERT_EQ(ReadValue(m.m, Reference(blocks[i]), &back), 0);
    EXPECT_EQ(back, values[i]);
  }
  ASSERT_EQ(m.Open(dir.File("T.DBT"), &other), 0);
  std::string back;
  EXPECT_EQ(ReadValue(m.m, Reference(blocks[0]), &back), ErrMemoCorrupt);
}

// Without the table's key an enciphered file is not opened at all; a block size the cipher
// cannot take whole is a file of another version.
TEST(MemoCipher, OpenNeedsTheKeyAndACipherableBlockSize) {
  testenv::TempDir dir;
  const GroupTableKey key("SALES");
  ASSERT_EQ(CreateDbt4File(dir.File("T.DBT").c_str(), "T", 512, 1), 0);
  CipherMemo m;
  const GroupTableKey zero = [] {
    GroupTableKey k("X");
    std::memset(k.words, 0, sizeof k.words);
    return k;
  }();
  EXPECT_EQ(m.Open(dir.File("T.DBT"), nullptr), ErrBadPassword);
  EXPECT_EQ(m.Open(dir.File("T.DBT"), &zero), ErrBadPassword);
  EXPECT_EQ(m.m, nullptr);
  for (uint16_t blockSize : {uint16_t{12}, uint16_t{514}, uint16_t{8}}) {
    std::vector<uint32_t> blocks;
    Bytes file = Dbt4File(512, {}, &blocks);
    StoreLe16(file.data() + 20, blockSize);
    file[22] = 0xFF;
    WriteFile(dir.File("B.DBT"), file);
    EXPECT_EQ(m.Open(dir.File("B.DBT"), &key), ErrMemoVersion) << blockSize;
  }
}

// Shortening rewrites the value header inside the enciphered first block and gives the blocks
// past the new end back to the free list, whose nodes stay plain; a freed value's blocks are
// taken again by the next value that fits, enciphered whole.
TEST(MemoCipher, ShortenFreeAndReuseBlocks) {
  for (uint16_t shared : {0, 1}) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.DBT");
    const GroupTableKey key("SALES");
    ASSERT_EQ(CreateDbt4File(path.c_str(), "T", 512, 1), 0);
    CipherMemo m;
    ASSERT_EQ(m.Open(path, &key, shared), 0);
    const std::string value = AllBytes(1500, 4);
    std::string ref, kept, again, back;
    ASSERT_EQ(WriteValue(m.m, value, "", &ref), 0);
    ASSERT_EQ(WriteValue(m.m, "kept", "", &kept), 0);
    const auto* r = reinterpret_cast<const uint8_t*>(ref.data());
    uint8_t out[10];
    ASSERT_EQ(m.m->ops->TruncateValue(m.m, 1500, 100, r, out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), ref);
    ASSERT_EQ(ReadValue(m.m, ref, &back), 0);
    EXPECT_EQ(back, value.substr(0, 100));
    ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
    Bytes file = ReadFile(path);
    EXPECT_EQ(FreeRuns(file, 512), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {5, 0}}));
    EXPECT_EQ(ValueOnDisk(file, 512, 1, key), value.substr(0, 100));

    ASSERT_EQ(m.m->ops->FreeValue(m.m, r), 0);
    const std::string next = AllBytes(1000, 5);
    ASSERT_EQ(WriteValue(m.m, next, "", &again), 0);
    EXPECT_EQ(again, Reference(2)) << "the tail of the freed run of three blocks";
    ASSERT_EQ(ReadValue(m.m, again, &back), 0);
    EXPECT_EQ(back, next);
    ASSERT_EQ(ReadValue(m.m, kept, &back), 0);
    EXPECT_EQ(back, "kept");
    ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
    file = ReadFile(path);
    EXPECT_EQ(ValueOnDisk(file, 512, 2, key), next);
    EXPECT_EQ(FreeRuns(file, 512), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {5, 0}}));
  }
}

// A whole-file copy keeps the enciphered values as they are, so it needs both files under the
// same key, or both plain.
TEST(MemoCipher, CopyNeedsTheSameKey) {
  testenv::TempDir dir;
  const GroupTableKey key("SALES"), other("STAFF");
  ASSERT_EQ(CreateDbt4File(dir.File("S.DBT").c_str(), "S", 1024, 1), 0);
  ASSERT_EQ(CreateDbt4File(dir.File("D.DBT").c_str(), "D", 512, 1), 0);
  ASSERT_EQ(CreateDbt4File(dir.File("E.DBT").c_str(), "E", 512, 1), 0);
  ASSERT_EQ(CreateDbt4File(dir.File("P.DBT").c_str(), "P", 512, 0), 0);
  CipherMemo source, same, foreign, plain;
  ASSERT_EQ(source.Open(dir.File("S.DBT"), &key), 0);
  ASSERT_EQ(same.Open(dir.File("D.DBT"), &key), 0);
  ASSERT_EQ(foreign.Open(dir.File("E.DBT"), &other), 0);
  ASSERT_EQ(plain.Open(dir.File("P.DBT"), nullptr), 0);
  const std::string value = AllBytes(3000, 6);
  std::string ref, next, back;
  ASSERT_EQ(WriteValue(source.m, value, "", &ref), 0);
  ASSERT_EQ(source.m->ops->FlushMemo(source.m), 0);
  EXPECT_EQ(foreign.m->ops->CopyMemoFrom(foreign.m, source.m), ErrIncompatibleForm);
  EXPECT_EQ(plain.m->ops->CopyMemoFrom(plain.m, source.m), ErrIncompatibleForm);
  ASSERT_EQ(same.m->ops->CopyMemoFrom(same.m, source.m), 0);
  ASSERT_EQ(ReadValue(same.m, ref, &back), 0);
  EXPECT_EQ(back, value);
  ASSERT_EQ(WriteValue(same.m, value, "", &next), 0) << "the copy's blocks are of the source's size";
  ASSERT_EQ(ReadValue(same.m, next, &back), 0);
  EXPECT_EQ(back, value);
  same.Close();
  const Bytes file = ReadFile(dir.File("D.DBT"));
  EXPECT_EQ(LoadLe16(file.data() + 20), 1024);
  uint32_t block = 0;
  ASSERT_EQ(std::sscanf(next.c_str(), "%u", &block), 1);
  EXPECT_EQ(ValueOnDisk(file, 1024, block, key), value);
}

}  // namespace
}  // namespace memotest
