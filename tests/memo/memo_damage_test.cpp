// Damaged memo files and references: each gives a result code, never a read past the file or
// an allocation sized by a damaged length.
#include <gtest/gtest.h>

#include <functional>

#include "abi/byte_order.h"
#include "memo_test_files.h"
#include "test_env.h"

namespace memotest {
namespace {

// Rows of a table drive one parameterized test: each starts from a well-formed file with one
// value, damages its bytes or points the reference elsewhere, then asks for the value's length and
// data through the ops table. Opening must still succeed for these rows, since the damage lies in
// the value or the reference and is met only on access. Headers that stop the open itself are
// checked separately at the end.
struct DamageCase {
  const char* name;
  Form form;
  std::function<void(Bytes*)> damage;  // applied to a file whose one value "hello" is at block 1
  // Ten characters holding a right-aligned decimal block number, so a row can ask for block 0 or
  // for 9999999999, which no uint32_t holds.
  std::string reference;
  Result lengthResult;  // of GetValueLength
  Result readResult;    // of ReadValueData at offset 0
};

// GoogleTest prints a failing parameter through this, giving the row's name instead of the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

Bytes GoodFile(Form form) {
  std::vector<uint32_t> blocks;
  switch (form) {
    case Form::Dbt3: return Dbt3File({"hello"}, &blocks);
    case Form::Dbt4: return Dbt4File(64, {"hello"}, &blocks);
    case Form::Fpt: return FptFile(64, {"hello"}, &blocks);
  }
  return {};
}

Result Open(Form form, const std::string& path, MemoFile** m) { return OpenMemo(form, path, 1, 0, m); }

// For rows where the file stays intact and the reference alone is wrong.
auto NoDamage = [](Bytes*) {};
// The FPT fixture files start their values at block 8 (512 bytes of header in 64-byte blocks).
constexpr uint32_t kFptFirst = 8;

// Offsets follow from where GoodFile puts the value. At level 4 it is at byte 64: marker at 64,
// header size at 66, length at 68 counting the 8 header bytes, so a stored 7 would wrap when 8 is
// subtracted. 0xFFFFFFF0 added to 64 in 32 bits gives 48, which would look inside the file. FPT
// has a big-endian type at 512 and length at 516. Level3NoTerminator keeps just the five letters:
// the length fails without an end mark, yet reading succeeds.
const DamageCase kCases[] = {
    {"Level3BlockPastTheEnd", Form::Dbt3, NoDamage, Reference(2), ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level3BlockZero", Form::Dbt3, NoDamage, "         0", ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level3HugeBlock", Form::Dbt3, NoDamage, "4294967295", ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level3NumberPast32Bits", Form::Dbt3, NoDamage, "9999999999", ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level3NoTerminator", Form::Dbt3, [](Bytes* b) { b->resize(512 + 5); }, Reference(1), ErrMemoCorrupt, 0},
    {"Level4BlockPastTheEnd", Form::Dbt4, NoDamage, Reference(2), ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level4HugeBlock", Form::Dbt4, NoDamage, "4294967295", ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level4HeaderCutOff", Form::Dbt4, [](Bytes* b) { b->resize(64 + 5); }, Reference(1), ErrMemoCorrupt,
     ErrMemoCorrupt},
    {"Level4NotAValueHeader", Form::Dbt4, [](Bytes* b) { (*b)[64] = 0; }, Reference(1), ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level4WrongHeaderSize", Form::Dbt4, [](Bytes* b) { (*b)[66] = 9; }, Reference(1), ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level4StoredLengthBelowHeader", Form::Dbt4, [](Bytes* b) { StoreLe32(b->data() + 68, 7); }, Reference(1),
     ErrMemoCorrupt, ErrMemoCorrupt},
    {"Level4StoredLengthPastTheEnd", Form::Dbt4, [](Bytes* b) { StoreLe32(b->data() + 68, 0xFFFFFFF0); }, Reference(1),
     ErrMemoCorrupt, ErrMemoCorrupt},
    {"FptBlockPastTheEnd", Form::Fpt, NoDamage, Reference(kFptFirst + 1), ErrMemoCorrupt, ErrMemoCorrupt},
    {"FptHugeBlock", Form::Fpt, NoDamage, "4294967295", ErrMemoCorrupt, ErrMemoCorrupt},
    {"FptUnknownType", Form::Fpt, [](Bytes* b) { StoreBe32(b->data() + 512, 3); }, Reference(kFptFirst), ErrMemoCorrupt,
     ErrMemoCorrupt},
    {"FptLengthPastTheEnd", Form::Fpt, [](Bytes* b) { StoreBe32(b->data() + 516, 0x7FFFFFFF); }, Reference(kFptFirst),
     ErrMemoCorrupt, ErrMemoCorrupt},
    {"FptHeaderCutOff", Form::Fpt, [](Bytes* b) { b->resize(512 + 6); }, Reference(kFptFirst), ErrMemoCorrupt,
     ErrMemoCorrupt},
};

class MemoDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(MemoDamageTest, AnswersAResultCode) {
  const DamageCase& c = GetParam();
  Bytes file = GoodFile(c.form);
  c.damage(&file);
  testenv::TempDir dir;
  WriteFile(dir.File("T.MEM"), file);
  MemoFile* m = nullptr;
  ASSERT_EQ(Open(c.form, dir.File("T.MEM"), &m), 0);
  const auto* ref = reinterpret_cast<const uint8_t*>(c.reference.data());
  // Nonzero starting values here and in got show that a failing call stores 0 itself.
  uint32_t length = 12345;
  EXPECT_EQ(m->ops->GetValueLength(m, ref, &length), c.lengthResult);
  if (c.lengthResult) {
    EXPECT_EQ(length, 0u);
  }
  uint8_t buffer[64];
  uint16_t got = 99;
  EXPECT_EQ(m->ops->ReadValueData(m, ref, 0, sizeof buffer, buffer, &got), c.readResult);
  if (c.readResult) {
    EXPECT_EQ(got, 0);
  }
  EXPECT_EQ(m->ops->CloseMemo(m), 0);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
std::string DamageName(const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, MemoDamageTest, ::testing::ValuesIn(kCases), DamageName);

TEST(MemoOpenDamage, HeadersThatCannotBeUsedAreRefused) {
  testenv::TempDir dir;
  Bytes fpt = GoodFile(Form::Fpt);
  // Bytes 6 and 7 are the big-endian block size; zero is refused at open.
  fpt[6] = fpt[7] = 0;
  WriteFile(dir.File("ZERO.FPT"), fpt);
  WriteFile(dir.File("SHORT.FPT"), Bytes(5, 0));
  WriteFile(dir.File("SHORT.DBT"), Bytes(3, 0));
  MemoFile* m = nullptr;
  EXPECT_EQ(OpenFptMemo(dir.File("ZERO.FPT").c_str(), 1, 0, 0, &m), ErrMemoVersion);
  EXPECT_EQ(OpenFptMemo(dir.File("SHORT.FPT").c_str(), 1, 0, 0, &m), ErrReadFailed);
  EXPECT_EQ(OpenDbt3Memo(dir.File("SHORT.DBT").c_str(), 1, 0, 0, &m), ErrReadFailed);
  EXPECT_EQ(OpenFptMemo(dir.File("NONE.FPT").c_str(), 1, 0, 0, &m), ErrMemoFileMissing);
  // A refused open leaves no handle behind, so there is nothing to close.
  EXPECT_EQ(m, nullptr);
}

}  // namespace
}  // namespace memotest
