// Single-field access on a table's layout: values through both translation modes, field
// number rules, blank flags, rights, and the comparison routines handed out per field.
#include "fields/field_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "fields/field_compare.h"
#include "fields/field_map.h"
#include "test_table.h"

namespace field_access_test {
namespace {

// Exercises single-field reads, writes, blank tests and comparison lookup on a ten-field sample
// table. The fixture gives each test its own table and an initialised translation state; a test
// then sets the translation mode, or hangs rights on the state, before it calls in. Records come
// from one list of field images, which also serves as the expected bytes after a round trip.
constexpr uint8_t kUntouched = 0xEE;

// Tests address these fields by position, counted from 1, so the order must stay. The caller owns
// the result.
TestTable* NewSampleTable(bool defaultLd = true) {
  return new TestTable({{"NAME", PhysCharacter, 6},
                        {"QTY", PhysNumeric, 4},
                        {"PRICE", PhysNumeric, 8, 2},
                        {"COUNT", PhysNumeric, 5},
                        {"RATE", PhysFloat, 4, 1},
                        {"PAID", PhysLogical, 1},
                        {"DUE", PhysDate, 8},
                        {"NOTES", PhysMemo, 10},
                        {"_VELLOLOCK", PhysLockInfo, 24},
                        {"KEY", PhysBytes, 3}},
                       defaultLd);
}

class FieldAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    table.reset(NewSampleTable());
    InitTranslationState(&state);
  }
  void TearDown() override { ReleaseTranslationState(&state); }
  std::unique_ptr<TestTable> table;
  TranslationState state;
};

// Entry k - 1 belongs to field k and fills its width exactly, as the round trip compares whole
// fields. The null entry is field 9, whose 24 lock bytes SampleRecord stores itself.
const char* const kImages[] = {"Smith ", "  12",     "  -12.25",   "12345", " 1.5",
                               "T",      "19940215", "         7", nullptr, "a\x01z"};

std::vector<uint8_t> SampleRecord(TestTable& t) {
  std::vector<uint8_t> record = t.BlankRecord();
  for (int k = 1; k <= 10; ++k)
    if (kImages[k - 1]) t.Store(record, k, kImages[k - 1]);
  // The literal is split after \x0F because a hex escape runs on through every hex digit, and the
  // A of ALICE is one. Eight binary bytes and a padded sixteen-byte name make up the 24.
  std::string lock(
      "\x02\x01\x0D\x2D\x1E\x5E\x02\x0F"
      "ALICE           ",
      24);
  t.Store(record, 9, lock);
  return record;
}

TEST_F(FieldAccess, LogicalValuesTravelBackIntoTheSameBytes) {
  state.translationMode = kModeLogical;
  const std::vector<uint8_t> record = SampleRecord(*table);
  std::vector<uint8_t> copy = table->BlankRecord();
  // Fields 8 and 9 are left out: a memo or lock value cannot be put back in logical mode.
  for (int16_t k : {1, 2, 3, 4, 5, 6, 7, 10}) {
    uint8_t value[64];
    uint16_t blank = 7;
    ASSERT_EQ(GetField(state, table->layout(), k, record.data(), value, &blank), 0) << k;
    EXPECT_EQ(blank, 0) << k;
    ASSERT_EQ(PutField(state, table->layout(), k, copy.data(), value), 0) << k;
    EXPECT_EQ(table->Bytes(copy, k), kImages[k - 1]) << k;
  }
  int16_t qty;
  GetField(state, table->layout(), 2, record.data(), &qty, nullptr);
  EXPECT_EQ(qty, 12);
  // COUNT has no decimals, yet it travels as a double: five digits reach 99999, beyond an int16_t,
  // while the four of QTY stop at 9999.
  double count;
  GetField(state, table->layout(), 4, record.data(), &count, nullptr);
  EXPECT_EQ(count, 12345.0);
  int32_t due;
  GetField(state, table->layout(), 7, record.data(), &due, nullptr);
  EXPECT_EQ(due, EngineEncodeDate(2, 15, 1994));
  LockInfoValue lock;
  ASSERT_EQ(GetField(state, table->layout(), 9, record.data(), &lock, nullptr), 0);
  // The stored bytes 02 01 are read low byte first: 0x0102 is 258. The unary plus hands the macro
  // a plain value instead of a reference to the member.
  EXPECT_EQ(+lock.changeCount, 258);
  EXPECT_STREQ(lock.userName, "ALICE");
}

TEST_F(FieldAccess, PhysicalValuesAreTheRawBytes) {
  state.translationMode = kModePhysical;
  const std::vector<uint8_t> record = SampleRecord(*table);
  std::vector<uint8_t> copy = table->BlankRecord();
  for (int16_t k = 1; k <= 10; ++k) {
    // In this mode a value is as long as the field in the record, with no terminator added, so
    // memo and lock fields travel too.
    std::vector<uint8_t> value(table->field(k).length);
    ASSERT_EQ(GetField(state, table->layout(), k, record.data(), value.data(), nullptr), 0) << k;
    EXPECT_EQ(std::string(value.begin(), value.end()), table->Bytes(record, k)) << k;
    ASSERT_EQ(PutField(state, table->layout(), k, copy.data(), value.data()), 0) << k;
  }
  EXPECT_EQ(copy, record);
}

TEST_F(FieldAccess, BlankFieldsSetTheBlankFlag) {
  state.translationMode = kModeLogical;
  const std::vector<uint8_t> record = table->BlankRecord();
  for (int16_t k = 1; k <= 10; ++k) {
    uint16_t blank = 0;
    uint8_t value[64];
    // A memo value never travels as a field value; without a destination its blank test does.
    const bool memo = k == 8;
    EXPECT_EQ(GetField(state, table->layout(), k, record.data(), memo ? nullptr : value, &blank), 0) << k;
    EXPECT_EQ(blank, 1) << k;
  }
  char text[7];
  GetField(state, table->layout(), 1, record.data(), text, nullptr);
  EXPECT_STREQ(text, "");
}

TEST_F(FieldAccess, BlobAndLockValuesAreRefused) {
  state.translationMode = kModeLogical;
  std::vector<uint8_t> record = SampleRecord(*table);
  char value[32];
  uint16_t blank = 1;
  EXPECT_EQ(GetField(state, table->layout(), 8, record.data(), value, &blank), ErrInvalidState);
  EXPECT_EQ(GetField(state, table->layout(), 8, record.data(), nullptr, &blank), 0);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(PutField(state, table->layout(), 8, record.data(), "x"), ErrInvalidState);
  // A null value asks for the blank form, a write that a memo field does accept in logical mode;
  // its old image must turn into ten spaces.
  EXPECT_EQ(PutField(state, table->layout(), 8, record.data(), nullptr), 0);
  EXPECT_EQ(table->Bytes(record, 8), std::string(10, ' '));
  LockInfoValue lock{};
  const std::string before = table->Bytes(record, 9);
  EXPECT_EQ(PutField(state, table->layout(), 9, record.data(), &lock), ErrInvalidState);
  EXPECT_EQ(table->Bytes(record, 9), before);
}

TEST_F(FieldAccess, FieldNumbersOutsideTheTableAreRefused) {
  std::vector<uint8_t> record = table->BlankRecord();
  uint8_t value[64];
  for (int16_t k : {0, 11, -11, 300, -32768, 32767}) {
    EXPECT_EQ(GetField(state, table->layout(), k, record.data(), value, nullptr), ErrInvalidType) << k;
    EXPECT_EQ(PutField(state, table->layout(), k, record.data(), nullptr), ErrInvalidType) << k;
    uint16_t blank;
    // Null field bytes would count as blank for a valid number, so the refusal shows that the
    // number is checked first.
    EXPECT_EQ(IsFieldBlank(state, table->layout(), k, nullptr, &blank), ErrInvalidType) << k;
    FieldCompareProc routine;
    uint16_t useDefault;
    EXPECT_EQ(GetFieldCompare(state, table->layout(), k, 0, &routine, &useDefault), ErrInvalidType) << k;
  }
  EXPECT_EQ(GetField(state, table->layout(), 1, nullptr, value, nullptr), ErrInvalidParameter);
  EXPECT_EQ(PutField(state, table->layout(), 1, nullptr, nullptr), ErrInvalidParameter);
  // A negative number names the table field directly.
  state.translationMode = kModeLogical;
  std::vector<uint8_t> sample = SampleRecord(*table);
  int16_t qty = 0;
  EXPECT_EQ(GetField(state, table->layout(), -2, sample.data(), &qty, nullptr), 0);
  EXPECT_EQ(qty, 12);
}

TEST_F(FieldAccess, IsFieldBlankTestsTheFieldBytes) {
  // The x with blanks on both sides catches a test that looks only at the first or last byte; a
  // null pointer counts as blank, a numeric zero does not.
  const struct {
    int16_t field;
    const char* bytes;
    uint16_t blank;
  } kCases[] = {{1, "      ", 1}, {1, "    x ", 0}, {1, nullptr, 1}, {6, " ", 1}, {6, "F", 0}, {2, "   0", 0}};
  for (const auto& c : kCases) {
    uint16_t blank = 9;
    EXPECT_EQ(IsFieldBlank(state, table->layout(), c.field, reinterpret_cast<const uint8_t*>(c.bytes), &blank), 0);
    EXPECT_EQ(blank, c.blank) << c.field << " '" << (c.bytes ? c.bytes : "(null)") << "'";
  }
}

TEST_F(FieldAccess, RightsHideFieldsAndTheReadRight) {
  state.translationMode = kModeLogical;
  state.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  ASSERT_NE(state.rights, nullptr);
  *state.rights = {1, 1, 1, 1};
  table->field(2).rights = kFieldRightNone;
  table->field(3).rights = kFieldRightReadOnly;
  const std::vector<uint8_t> record = SampleRecord(*table);
  int16_t qty = 0x5555;
  uint16_t blank = 0;
  // A field without rights is no error: the call succeeds and reports it blank, although its bytes
  // hold 12.
  EXPECT_EQ(GetField(state, table->layout(), 2, record.data(), &qty, &blank), 0);
  EXPECT_EQ(blank, 1);
  EXPECT_EQ(qty, 0x5555);  // not converted
  double price = 0;
  EXPECT_EQ(GetField(state, table->layout(), 3, record.data(), &price, &blank), 0);
  EXPECT_EQ(blank, 0);
  EXPECT_DOUBLE_EQ(price, -12.25);

  state.rights->read = 0;
  blank = 9;
  // Takes the field's own bytes, hence the step over the record's lead byte. Once the table's read
  // right is gone the call fails even for NAME, and still resets the flag to 0.
  EXPECT_EQ(IsFieldBlank(state, table->layout(), 1, record.data() + 1, &blank), ErrNoTableRight);
  EXPECT_EQ(blank, 0);
}

struct CompareCase {
  int16_t field;
  uint16_t kind;
  FieldCompareProc key;
  uint16_t keyDefault;
  FieldCompareProc filter;
  uint16_t filterDefault;
};

void ExpectCompare(const TranslationState& state, const FieldLayout& layout, const CompareCase& c) {
  for (bool filter : {false, true}) {
    FieldCompareProc routine = nullptr;
    uint16_t useDefault = 9;
    const auto get = filter ? GetFieldFilterCompare : GetFieldCompare;
    ASSERT_EQ(get(state, layout, c.field, c.kind, &routine, &useDefault), 0) << c.field;
    EXPECT_EQ(routine, filter ? c.filter : c.key) << c.field << " kind " << c.kind << " filter " << filter;
    EXPECT_EQ(useDefault, filter ? c.filterDefault : c.keyDefault) << c.field << " filter " << filter;
  }
}

TEST_F(FieldAccess, ComparisonRoutinesByType) {
  // QTY at four digits gets the integer comparison and COUNT at five the float one, in step with
  // the types their values travel in. A date has its own routine for filters only.
  const CompareCase kCases[] = {
      {1, 0, nullptr, 1, nullptr, 1},                              // text, default language driver
      {2, 0, IntegerTextCompare, 0, IntegerTextFilterCompare, 0},  // N(4,0)
      {3, 0, FLOATCOMPARE, 0, FILTFLOATCOMPARE, 0},                // N(8,2)
      {4, 0, FLOATCOMPARE, 0, FILTFLOATCOMPARE, 0},                // N(5,0)
      {5, 0, FLOATCOMPARE, 0, FILTFLOATCOMPARE, 0},                // F(4,1)
      {6, 0, LogicalCompare, 0, LogicalCompare, 0},
      {7, 0, nullptr, 1, DateFilterCompare, 0},
      {10, 0, nullptr, 1, nullptr, 1},  // raw bytes
  };
  for (const CompareCase& c : kCases) ExpectCompare(state, table->layout(), c);
  // Memo and lock fields leave both outputs alone.
  for (int16_t k : {8, 9}) {
    // The address of a data byte serves as a marker no lookup would hand out; it is compared, not
    // called.
    FieldCompareProc routine = reinterpret_cast<FieldCompareProc>(&kUntouched);
    uint16_t useDefault = kUntouched;
    EXPECT_EQ(GetFieldCompare(state, table->layout(), k, 0, &routine, &useDefault), 0);
    EXPECT_EQ(routine, reinterpret_cast<FieldCompareProc>(&kUntouched));
    EXPECT_EQ(useDefault, kUntouched);
  }
}

// Told apart by address and not called here; the differing results keep their bodies distinct, so
// no linker can fold them into one function.
int16_t Collate0(uint16_t, uint16_t, const uint8_t*, const uint8_t*, uint16_t) { return 0; }
int16_t Collate1(uint16_t, uint16_t, const uint8_t*, const uint8_t*, uint16_t) { return 1; }
int16_t Collate2(uint16_t, uint16_t, const uint8_t*, const uint8_t*, uint16_t) { return 2; }

TEST(FieldAccessLanguage, TextOfAnOwnLanguageDriverUsesItsCollation) {
  std::unique_ptr<TestTable> table(NewSampleTable(false));
  // Copied so that field 1's comparison can be replaced; the layout points at this local array
  // from then on, so it has to outlive the lookups.
  FieldFunctions functions[10];
  for (int k = 0; k < 10; ++k) functions[k] = table->layout().functions[k];
  functions[0].compare = Collate0;
  table->layout().functions = functions;
  table->layout().collationVariants[0] = Collate1;
  table->layout().collationVariants[1] = Collate2;
  TranslationState state;
  InitTranslationState(&state);
  // Kind 0 takes the field's own comparison, kind n the collation variant at n - 1: kind 2 gives
  // index 1, Collate2. With two variants, kind 3 is refused.
  ExpectCompare(state, table->layout(), {1, 0, Collate0, 0, Collate0, 0});
  ExpectCompare(state, table->layout(), {1, 1, Collate1, 0, Collate1, 0});
  ExpectCompare(state, table->layout(), {1, 2, Collate2, 0, Collate2, 0});
  FieldCompareProc routine;
  uint16_t useDefault;
  EXPECT_EQ(GetFieldCompare(state, table->layout(), 1, 3, &routine, &useDefault), ErrInvalidParameter);
}

}  // namespace
}  // namespace field_access_test
