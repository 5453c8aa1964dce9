// Values written into memo files of the three forms and read back, the bytes each form puts in
// the file, and the operations that empty, shorten, copy and create memo files.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/byte_order.h"
#include "memo_test_files.h"
#include "test_env.h"

namespace memotest::memo_write_test {
namespace {

struct FormCase {
  const char* name;
  Form form;
  uint16_t blockSize;
  uint16_t shared;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// A new, empty file of the form at path.
void MakeEmpty(const FormCase& c, const std::string& path) {
  std::vector<uint32_t> blocks;
  switch (c.form) {
    case Form::Dbt3: ASSERT_EQ(CreateDbt3File(path.c_str()), 0); break;
    case Form::Dbt4: ASSERT_EQ(CreateDbt4File(path.c_str(), "T", c.blockSize, 0), 0); break;
    case Form::Fpt: WriteFile(path, FptFile(c.blockSize, {}, &blocks)); break;
  }
}

struct Closer {
  MemoFile* m = nullptr;
  ~Closer() {
    if (m) m->ops->CloseMemo(m);
  }
  void Close() {
    if (m) {
      EXPECT_EQ(m->ops->CloseMemo(m), 0);
    }
    m = nullptr;
  }
};

// A value the form can hold: a level-3 value has no 0x1A.
std::string ValueFor(Form form, size_t length, uint32_t seed) {
  std::string v = AllBytes(length, seed);
  if (form == Form::Dbt3)
    for (char& ch : v)
      if (ch == 0x1A) ch = 'z';
  return v;
}

class MemoRoundTrip : public ::testing::TestWithParam<FormCase> {};

// The lengths that matter: around one and two blocks, a value that ends exactly on a block
// boundary, 64 KB, and empty.
TEST_P(MemoRoundTrip, ValuesReadBackByteForByte) {
  const FormCase& c = GetParam();
  testenv::TempDir dir;
  const std::string path = dir.File("T.MEM");
  MakeEmpty(c, path);
  const uint32_t header = c.form == Form::Dbt3 ? 2 : 8;  // the terminator, or the value header
  const size_t lengths[] = {511, 512, 513, 65536, 0, 1, c.blockSize - header, 2u * c.blockSize - header, 70000};
  std::vector<std::string> values, refs;
  Closer m;
  ASSERT_EQ(OpenMemo(c.form, path, 0, c.shared, &m.m), 0);
  for (size_t i = 0; i < std::size(lengths); ++i) {
    values.push_back(ValueFor(c.form, lengths[i], static_cast<uint32_t>(i)));
    std::string ref;
    ASSERT_EQ(WriteValue(m.m, values.back(), "", &ref, i % 2 ? 32768 : 1000), 0) << lengths[i];
    if (lengths[i] == 0) {
      EXPECT_EQ(ref, "          ");
    }
    refs.push_back(ref);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    std::string back;
    ASSERT_EQ(ReadValue(m.m, refs[i], &back), 0) << lengths[i];
    EXPECT_EQ(back, values[i]) << lengths[i];
  }
  m.Close();
  const Bytes file = ReadFile(path);
  if (c.form != Form::Fpt) {
    EXPECT_EQ(file.size() % c.blockSize, 0u) << "the file ends on a block boundary";
  }
  if (c.form == Form::Dbt4) {
    EXPECT_EQ(FreeRuns(file, c.blockSize),
              (std::vector<std::pair<uint32_t, uint32_t>>{{file.size() / c.blockSize, 0}}));
  }
  ASSERT_EQ(OpenMemo(c.form, path, 1, 0, &m.m), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    std::string back;
    ASSERT_EQ(ReadValue(m.m, refs[i], &back, 4096), 0) << lengths[i];
    EXPECT_EQ(back, values[i]) << lengths[i];
  }
}

std::string FormName(const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Forms, MemoRoundTrip,
                         ::testing::Values(FormCase{"Level3", Form::Dbt3, 512, 0},
                                           FormCase{"Level3Shared", Form::Dbt3, 512, 1},
                                           FormCase{"Level4", Form::Dbt4, 1024, 0},
                                           FormCase{"Level4Shared", Form::Dbt4, 512, 1},
                                           FormCase{"Level4Small", Form::Dbt4, 64, 0},
                                           FormCase{"Fpt", Form::Fpt, 64, 0}, FormCase{"FptShared", Form::Fpt, 512, 1}),
                         FormName);

// Level 3: 510 bytes and the terminator fill one block exactly; 511 take two, the second with
// 511 filler bytes. The header's next free block follows, at once when shared.
TEST(MemoLevel3, ValuesTakeWholeBlocksAfterTheirTerminator) {
  for (uint16_t shared : {0, 1}) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.DBT");
    ASSERT_EQ(CreateDbt3File(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path).size(), 512u);
    Closer m;
    ASSERT_EQ(OpenMemo(Form::Dbt3, path, 0, shared, &m.m), 0);
    std::string a, b;
    ASSERT_EQ(WriteValue(m.m, std::string(510, 'a'), "", &a), 0);
    ASSERT_EQ(WriteValue(m.m, std::string(511, 'b'), "", &b), 0);
    EXPECT_EQ(a, Reference(1));
    EXPECT_EQ(b, Reference(2));
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 4u * 512);
    EXPECT_EQ(LoadLe32(file.data()), shared ? 4u : 1u) << "a file that is not shared writes it back at flush";
    EXPECT_EQ(file[512 + 509], 'a');
    EXPECT_EQ(file[512 + 510], 0x1A);
    EXPECT_EQ(file[512 + 511], 0x1A);
    EXPECT_EQ(file[1024 + 510], 'b');
    EXPECT_EQ(file[1024 + 511], 0x1A);
    EXPECT_EQ(file[1536], 0x1A);
    ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
    EXPECT_EQ(LoadLe32(ReadFile(path).data()), 4u);
    // Written again, a value goes to new blocks: the file only grows.
    std::string again;
    ASSERT_EQ(WriteValue(m.m, "short", a, &again), 0);
    EXPECT_EQ(again, Reference(4));
    std::string back;
    ASSERT_EQ(ReadValue(m.m, a, &back), 0);
    EXPECT_EQ(back, std::string(510, 'a'));
  }
}

// A level-3 value cannot hold 0x1A: it is refused, not cut when read back.
TEST(MemoLevel3, ValueHoldingTheTerminatorIsRefused) {
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt3File(path.c_str()), 0);
  Closer m;
  ASSERT_EQ(OpenMemo(Form::Dbt3, path, 0, 0, &m.m), 0);
  std::string kept, ref;
  ASSERT_EQ(WriteValue(m.m, "kept", "", &kept), 0);
  EXPECT_EQ(WriteValue(m.m,
                       std::string("ab\x1A"
                                   "cd",
                                   5),
                       "", &ref),
            ErrIncompatibleForm);
  EXPECT_EQ(WriteValue(m.m, std::string(3000, 'x') + "\x1A", "", &ref, 1000), ErrIncompatibleForm);
  std::string back;
  ASSERT_EQ(ReadValue(m.m, kept, &back), 0);
  EXPECT_EQ(back, "kept");
  EXPECT_EQ(WriteValue(m.m, std::string("nul\0inside", 10), "", &ref), 0);
  ASSERT_EQ(ReadValue(m.m, ref, &back), 0);
  EXPECT_EQ(back, std::string("nul\0inside", 10));
}

// A header that names a block inside the file is not trusted: new values go after the end.
TEST(MemoLevel3, NextFreeBelowTheEndIsNotUsed) {
  testenv::TempDir dir;
  std::vector<uint32_t> blocks;
  Bytes file = Dbt3File({"one", "two"}, &blocks);
  StoreLe32(file.data(), 0);
  WriteFile(dir.File("T.DBT"), file);
  for (uint16_t shared : {0, 1}) {
    Closer m;
    ASSERT_EQ(OpenMemo(Form::Dbt3, dir.File("T.DBT"), 0, shared, &m.m), 0);
    std::string ref, back;
    ASSERT_EQ(WriteValue(m.m, "three", "", &ref), 0);
    EXPECT_EQ(ref, Reference(shared ? 4 : 3));
    ASSERT_EQ(ReadValue(m.m, Reference(1), &back), 0);
    EXPECT_EQ(back, "one");
  }
}

// Level 4: a new file is one block with its header; a value at the end fills its last block,
// and the header's first free block follows the end once the free list is written back.
TEST(MemoLevel4, NewFileAndValuesAtTheEnd) {
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt4File(path.c_str(), "CUSTOMERS1", 512, 0), 0);
  Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(LoadLe32(file.data()), 1u);
  EXPECT_EQ(LoadLe32(file.data() + 4), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 8), 9), "CUSTOMERS");
  EXPECT_EQ(file[17], 0);
  EXPECT_EQ(LoadLe16(file.data() + 18), 0x0102);
  EXPECT_EQ(LoadLe16(file.data() + 20), 512);
  EXPECT_EQ(file[22], 0);
  Closer m;
  ASSERT_EQ(OpenMemo(Form::Dbt4, path, 0, 0, &m.m), 0);
  uint16_t kind = 0, headerSize = 0, blockSize = 0;
  ASSERT_EQ(m.m->ops->GetMemoInfo(m.m, &kind, &headerSize, &blockSize), 0);
  EXPECT_EQ(kind, kMemoKindLevel4);
  EXPECT_EQ(headerSize, 8);
  EXPECT_EQ(blockSize, 512);
  std::string a, b;
  ASSERT_EQ(WriteValue(m.m, std::string(504, 'a'), "", &a), 0);  // one block exactly
  ASSERT_EQ(WriteValue(m.m, std::string(505, 'b'), "", &b), 0);  // two blocks
  EXPECT_EQ(a, Reference(1));
  EXPECT_EQ(b, Reference(2));
  file = ReadFile(path);
  ASSERT_EQ(file.size(), 4u * 512);
  EXPECT_EQ(LoadLe16(file.data() + 512), 0xFFFF);
  EXPECT_EQ(LoadLe16(file.data() + 514), 8);
  EXPECT_EQ(LoadLe32(file.data() + 516), 512u);
  EXPECT_EQ(LoadLe32(file.data() + 1024 + 4), 513u);
  EXPECT_EQ(LoadLe32(file.data()), 1u) << "not shared: the free list goes back at flush";
  ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
  EXPECT_EQ(LoadLe32(ReadFile(path).data()), 4u);
}

TEST(MemoLevel4, NamesShorterThanTheFieldEndWithNul) {
  testenv::TempDir dir;
  ASSERT_EQ(CreateDbt4File(dir.File("A.DBT").c_str(), "ABC", 1024, 1), 0);
  const Bytes file = ReadFile(dir.File("A.DBT"));
  ASSERT_EQ(file.size(), 1024u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 8)), "ABC");
  EXPECT_EQ(file[22], 0xFF);
  EXPECT_EQ(CreateDbt4File(dir.File("B.DBT").c_str(), "B", 16, 0), ErrInvalidParameter);
  EXPECT_EQ(CreateDbt4File(dir.File("C.DBT").c_str(), "C", 1022, 1), ErrInvalidParameter);
}

TEST(MemoCreate, AnExistingFileIsNeverReplaced) {
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  WriteFile(path, Bytes(700, 7));
  EXPECT_NE(CreateDbt3File(path.c_str()), 0);
  EXPECT_NE(CreateDbt4File(path.c_str(), "T", 512, 0), 0);
  EXPECT_EQ(ReadFile(path), Bytes(700, 7));
}

// FPT: a value that still fits in its old blocks keeps them; a longer one goes to the next free
// block, which the header follows. No value goes into the 512-byte header.
TEST(MemoFpt, ValueUpdatedInPlaceAndAsALongerValue) {
  for (uint16_t shared : {0, 1}) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.FPT");
    std::vector<uint32_t> blocks;
    WriteFile(path, FptFile(64, {}, &blocks));
    Closer m;
    ASSERT_EQ(OpenMemo(Form::Fpt, path, 0, shared, &m.m), 0);
    std::string first, kept, shorter, fits, longer, back;
    ASSERT_EQ(WriteValue(m.m, std::string(100, 'a'), "", &first), 0);  // 108 bytes: 2 blocks
    EXPECT_EQ(first, Reference(8));
    ASSERT_EQ(WriteValue(m.m, "other", "", &kept), 0);
    EXPECT_EQ(kept, Reference(10));
    ASSERT_EQ(WriteValue(m.m, std::string(60, 'b'), first, &shorter), 0);  // 68 bytes: 2 blocks
    EXPECT_EQ(shorter, first);
    ASSERT_EQ(WriteValue(m.m, std::string(120, 'c'), first, &fits), 0);  // longer, and still 2 blocks
    EXPECT_EQ(fits, first);
    ASSERT_EQ(ReadValue(m.m, fits, &back), 0);
    EXPECT_EQ(back, std::string(120, 'c'));
    ASSERT_EQ(WriteValue(m.m, std::string(121, 'd'), first, &longer), 0);  // 129 bytes: 3 blocks
    EXPECT_EQ(longer, Reference(11));
    ASSERT_EQ(ReadValue(m.m, longer, &back), 0);
    EXPECT_EQ(back, std::string(121, 'd'));
    ASSERT_EQ(ReadValue(m.m, kept, &back), 0);
    EXPECT_EQ(back, "other");
    ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
    Bytes file = ReadFile(path);
    EXPECT_EQ(LoadBe32(file.data()), 14u);
    EXPECT_EQ(file[6] << 8 | file[7], 64);
    EXPECT_EQ(LoadBe32(file.data() + 11 * 64), 1u) << "type 1";
    EXPECT_EQ(LoadBe32(file.data() + 11 * 64 + 4), 121u);
    EXPECT_EQ(file.size(), 11u * 64 + 8 + 121) << "no filler after the last value";
  }
}

// A header that names a block inside the file is not trusted: a new value goes after the end.
TEST(MemoFpt, NextFreeBelowTheEndIsNotUsed) {
  testenv::TempDir dir;
  std::vector<uint32_t> blocks;
  Bytes file = FptFile(64, {"aaaa", "bbbb"}, &blocks);
  StoreBe32(file.data(), blocks[0]);
  WriteFile(dir.File("T.FPT"), file);
  Closer m;
  ASSERT_EQ(OpenMemo(Form::Fpt, dir.File("T.FPT"), 0, 0, &m.m), 0);
  std::string ref, back;
  ASSERT_EQ(WriteValue(m.m, "cc", "", &ref), 0);
  EXPECT_EQ(ref, Reference(blocks[1] + 1));
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(ReadValue(m.m, Reference(blocks[i]), &back), 0);
    EXPECT_EQ(back, i ? "bbbb" : "aaaa");
  }
}

TEST(MemoFpt, ZapKeepsTheHeader) {
  testenv::TempDir dir;
  std::vector<uint32_t> blocks;
  WriteFile(dir.File("T.FPT"), FptFile(64, {"aaaa", "bbbb"}, &blocks));
  Closer m;
  ASSERT_EQ(OpenMemo(Form::Fpt, dir.File("T.FPT"), 0, 0, &m.m), 0);
  ASSERT_EQ(m.m->ops->ZapMemo(m.m), 0);
  Bytes file = ReadFile(dir.File("T.FPT"));
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(LoadBe32(file.data()), 8u);
  std::string ref;
  ASSERT_EQ(WriteValue(m.m, "new", "", &ref), 0);
  EXPECT_EQ(ref, Reference(8));
}

TEST(MemoZap, DbtFilesBecomeEmpty) {
  for (Form form : {Form::Dbt3, Form::Dbt4}) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.DBT");
    MakeEmpty(FormCase{"", form, 512, 0}, path);
    Closer m;
    ASSERT_EQ(OpenMemo(form, path, 0, 0, &m.m), 0);
    std::string ref;
    ASSERT_EQ(WriteValue(m.m, std::string(2000, 'x'), "", &ref), 0);
    ASSERT_EQ(m.m->ops->ZapMemo(m.m), 0);
    Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(LoadLe32(file.data()), 1u);
    ASSERT_EQ(WriteValue(m.m, "again", "", &ref), 0);
    EXPECT_EQ(ref, Reference(1));
  }
}

// Shortening in place: level 3 moves the terminator, level 4 gives the blocks past the new end
// back, FPT changes the length only. A longer "shorter" length is refused.
TEST(MemoTruncate, ShortensInPlace) {
  const FormCase cases[] = {{"", Form::Dbt3, 512, 0}, {"", Form::Dbt4, 512, 0}, {"", Form::Fpt, 64, 0}};
  for (const FormCase& c : cases) {
    testenv::TempDir dir;
    const std::string path = dir.File("T.MEM");
    MakeEmpty(c, path);
    Closer m;
    ASSERT_EQ(OpenMemo(c.form, path, 0, 0, &m.m), 0);
    std::string ref, back;
    const std::string value = ValueFor(c.form, 1500, 3);
    ASSERT_EQ(WriteValue(m.m, value, "", &ref), 0);
    const auto* r = reinterpret_cast<const uint8_t*>(ref.data());
    uint8_t out[10];
    std::memset(out, '?', sizeof out);
    EXPECT_EQ(m.m->ops->TruncateValue(m.m, 1500, 1501, r, out), ErrInvalidParameter);
    EXPECT_EQ(m.m->ops->TruncateValue(m.m, 1400, 100, r, out), ErrInvalidParameter) << "not its length";
    ASSERT_EQ(m.m->ops->TruncateValue(m.m, 1500, 100, r, out), 0);
    if (c.form != Form::Dbt3) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), ref);
    }
    ASSERT_EQ(ReadValue(m.m, ref, &back), 0);
    EXPECT_EQ(back, value.substr(0, 100));
    if (c.form == Form::Dbt4) {
      ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
      EXPECT_EQ(FreeRuns(ReadFile(path), 512), (std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {4, 0}}));
      ASSERT_EQ(m.m->ops->TruncateValue(m.m, 100, 0, r, out), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), "          ");
      ASSERT_EQ(m.m->ops->FlushMemo(m.m), 0);
      EXPECT_EQ(FreeRuns(ReadFile(path), 512), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {4, 0}}));
    }
  }
}

TEST(MemoNull, ReadsNothingAndRefusesWrites) {
  MemoFile* m = nullptr;
  ASSERT_EQ(MakeNullMemo(4, &m), 0);
  Closer closer{m};
  uint16_t kind = 0, headerSize = 9, blockSize = 0;
  ASSERT_EQ(m->ops->GetMemoInfo(m, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 4);
  ASSERT_EQ(m->ops->GetMemoInfo(m, nullptr, &headerSize, &blockSize), 0);
  EXPECT_EQ(headerSize, 0);
  EXPECT_EQ(blockSize, 512);
  const auto* ref = reinterpret_cast<const uint8_t*>("         5");
  uint32_t length = 7;
  EXPECT_EQ(m->ops->GetValueLength(m, ref, &length), 0);
  EXPECT_EQ(length, 0u);
  uint8_t buffer[8], out[10];
  uint16_t got = 7;
  EXPECT_EQ(m->ops->ReadValueData(m, ref, 0, 8, buffer, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(m->ops->StartValue(m, 5, nullptr, out), ErrWriteFailed);
  EXPECT_EQ(m->ops->WriteValueData(m, buffer, 5, 1), ErrWriteFailed);
  EXPECT_EQ(m->ops->FreeValue(m, ref), ErrWriteFailed);
  EXPECT_EQ(m->ops->TruncateValue(m, 5, 1, ref, out), ErrWriteFailed);
  EXPECT_EQ(m->ops->CopyMemoFrom(m, m), ErrWriteFailed);
  EXPECT_EQ(m->ops->ZapMemo(m), 0);
  EXPECT_EQ(m->ops->FlushMemo(m), 0);
}

// A whole-file copy needs a source of the same kind and form; the target then works on the
// copied state, so that a new value lands after the copied ones.
TEST(MemoCopy, TakesOverTheSourceFile) {
  const FormCase cases[] = {{"", Form::Dbt3, 512, 0}, {"", Form::Dbt4, 512, 0}, {"", Form::Fpt, 64, 0}};
  for (const FormCase& c : cases) {
    testenv::TempDir dir;
    MakeEmpty(c, dir.File("S.MEM"));
    MakeEmpty(c, dir.File("D.MEM"));
    Closer source, target;
    ASSERT_EQ(OpenMemo(c.form, dir.File("S.MEM"), 0, 0, &source.m), 0);
    ASSERT_EQ(OpenMemo(c.form, dir.File("D.MEM"), 0, 0, &target.m), 0);
    std::string a, b, back;
    ASSERT_EQ(WriteValue(source.m, "copied value", "", &a), 0);
    ASSERT_EQ(source.m->ops->FlushMemo(source.m), 0);
    ASSERT_EQ(target.m->ops->CopyMemoFrom(target.m, source.m), 0);
    ASSERT_EQ(ReadValue(target.m, a, &back), 0);
    EXPECT_EQ(back, "copied value");
    ASSERT_EQ(WriteValue(target.m, "next", "", &b), 0);
    EXPECT_NE(b, a);
    ASSERT_EQ(ReadValue(target.m, a, &back), 0);
    EXPECT_EQ(back, "copied value");
    MemoFile* null = nullptr;
    ASSERT_EQ(MakeNullMemo(c.form == Form::Dbt3 ? 3 : 4, &null), 0);
    Closer closeNull{null};
    EXPECT_EQ(target.m->ops->CopyMemoFrom(target.m, null),
              c.form == Form::Fpt ? ErrIncompatibleForm : ErrMemoFileMissing);
  }
  testenv::TempDir dir;
  MakeEmpty({"", Form::Dbt3, 512, 0}, dir.File("S.DBT"));
  MakeEmpty({"", Form::Dbt4, 512, 0}, dir.File("D.DBT"));
  Closer source, target;
  ASSERT_EQ(OpenMemo(Form::Dbt3, dir.File("S.DBT"), 0, 0, &source.m), 0);
  ASSERT_EQ(OpenMemo(Form::Dbt4, dir.File("D.DBT"), 0, 0, &target.m), 0);
  EXPECT_EQ(target.m->ops->CopyMemoFrom(target.m, source.m), ErrIncompatibleForm);
}

// A memo file opened for reading only writes nothing, and the pieces of a value must bring
// exactly the length StartValue was given.
TEST(MemoWrite, MisusesAreRefused) {
  testenv::TempDir dir;
  const std::string path = dir.File("T.DBT");
  ASSERT_EQ(CreateDbt4File(path.c_str(), "T", 512, 0), 0);
  Closer m;
  ASSERT_EQ(OpenMemo(Form::Dbt4, path, 1, 0, &m.m), 0);
  std::string ref;
  EXPECT_EQ(WriteValue(m.m, "x", "", &ref), ErrWriteFailed);
  m.Close();
  ASSERT_EQ(OpenMemo(Form::Dbt4, path, 0, 0, &m.m), 0);
  uint8_t buffer[64] = {};
  uint8_t out[10];
  EXPECT_EQ(m.m->ops->WriteValueData(m.m, buffer, 4, 1), ErrInvalidState);
  ASSERT_EQ(m.m->ops->StartValue(m.m, 10, nullptr, out), 0);
  EXPECT_EQ(m.m->ops->WriteValueData(m.m, buffer, 11, 1), ErrInvalidParameter);
  ASSERT_EQ(m.m->ops->StartValue(m.m, 10, nullptr, out), 0);
  EXPECT_EQ(m.m->ops->WriteValueData(m.m, buffer, 9, 1), ErrInvalidParameter);
}

}  // namespace
}  // namespace memotest::memo_write_test
