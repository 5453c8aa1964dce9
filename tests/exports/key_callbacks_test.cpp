// Keys and record conditions through an expression object's callbacks: every key form, the
// key information that goes with it, and the comparison mode the exact-flag callbacks set.
#include <bit>
#include <cstring>
#include <string>

#include "expression_fixture.h"

namespace {

// The eight bytes of the double, lowest first, whatever the byte order of the machine. For 42 the
// bits are 0x4045000000000000, so the key is six zero bytes, then 0x45 and 0x40.
std::string DoubleKey(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[i] = static_cast<char>(bits >> (8 * i));
  return key;
}

std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// The text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count.
std::string Padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

struct KeyCase {
  const char* name;
  const char* text;
  bool bcd;
  uint16_t keyType;
  uint16_t keyLength;
  // A std::string rather than a C string, since numeric and date keys hold zero bytes that would
  // end the latter early.
  std::string key;
};

class KeyForms : public ExpressionObjectTest, public ::testing::WithParamInterface<KeyCase> {};

// The same record serves every case, so the cases differ only in expression text and number
// format.
TEST_P(KeyForms, KeyTypeLengthAndBytes) {
  const KeyCase& c = GetParam();
  SetField("NAME", "Smith");
  SetField("BORN", "19940131");
  SetField("SALARY", "    123.45");
  SetField("PAID", "T");
  SetField("COUNT", "   41");
  ExpressionObject* object = MustBuild(c.text, c.bcd);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(KeyType(object), c.keyType);
  EXPECT_EQ(KeyLength(object), c.keyLength);
  EXPECT_EQ(Key(object), c.key);
}

// The bcd flag changes numeric keys only: SALARY takes 12 bytes with it and 8 without, while
// BORN+1 stays an 8-byte date key. Without BCD a numeric field keeps type 0x202, but a computed
// number gets 0x210. Logical keys differ as well: the field PAID fills three bytes, a comparison
// one. String widths add up, so DTOS(BORN)+NAME is 8 + 20 = 28. The date keys are day numbers,
// 19940131 being 2449384, and BORN+1 is one more.
const KeyCase kKeyCases[] = {
    {"CharacterField", "NAME", false, 0x201, 20, Padded("Smith", 20)},
    {"StringValue", "UPPER(NAME)", false, 0x201, 20, Padded("SMITH", 20)},
    // The probe keeps TRIM's argument whole, so the key is as wide as the untrimmed text.
    {"TrimmedStringBlankPadded", "TRIM(NAME)+'!'", false, 0x201, 21, Padded("Smith!", 21)},
    {"DateTextAndName", "DTOS(BORN)+NAME", true, 0x201, 28, Padded("19940131Smith", 28)},
    {"DateField", "BORN", false, 0x205, 8, DoubleKey(2449384)},
    {"DateValue", "BORN+1", true, 0x205, 8, DoubleKey(2449385)},
    {"NumericFieldBcd", "SALARY", true, 0x211, 12, Bytes({0x37, 0x15, 0x12, 0x34, 0x50, 0, 0, 0, 0, 0, 0, 0})},
    {"NumericFieldDouble", "SALARY", false, 0x202, 8, DoubleKey(123.45)},
    {"IntegerBcd", "COUNT+1", true, 0x211, 12, Bytes({0x36, 0x09, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"IntegerDouble", "COUNT+1", false, 0x210, 8, DoubleKey(42)},
    {"FloatDouble", "SALARY*2", false, 0x210, 8, DoubleKey(246.9)},
    {"LogicalField", "PAID", false, 0x204, 3, "T  "},
    {"LogicalValue", "SALARY > 100", false, 0x204, 1, "T"},
};

INSTANTIATE_TEST_SUITE_P(Exports, KeyForms, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// BORN is never set here, so it still holds the blanks that SetUp put in the record.
TEST_F(ExpressionObjectTest, BlankDateKeysAsOneE100) {
  ExpressionObject* field = MustBuild("BORN");
  ExpressionObject* value = MustBuild("BORN+1", true);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(Key(field), DoubleKey(1e100));
  EXPECT_EQ(Key(value), DoubleKey(1e100)) << "a blank date plus a day stays blank";
}

// The same field and the same record give both forms, so the choice made when the object is built
// decides the key, not the field's type.
TEST_F(ExpressionObjectTest, NumericFieldKeyIsTwelveBytesWithBcdAndEightWithout) {
  SetField("SALARY", "        -5");
  ExpressionObject* bcd = MustBuild("SALARY", true);
  ExpressionObject* dbl = MustBuild("SALARY", false);
  ASSERT_NE(bcd, nullptr);
  ASSERT_NE(dbl, nullptr);
  EXPECT_EQ(Key(bcd), Bytes({0x35, 0x85, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Key(dbl), DoubleKey(-5));
}

// One object is used for three records. A key that kept anything from the build or from the
// previous call would show here, above all when a shorter name follows a longer one.
TEST_F(ExpressionObjectTest, KeysFollowTheRecordGiven) {
  ExpressionObject* object = MustBuild("UPPER(NAME)");
  ASSERT_NE(object, nullptr);
  for (const char* name : {"ann", "Bob", "carla"}) {
    SetField("NAME", name);
    std::string want = name;
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Key(object), Padded(want, 20));
  }
}

TEST_F(ExpressionObjectTest, KeyGenerationFailsWithoutARecordOrOnAnEvaluationError) {
  ExpressionObject* object = MustBuild("SUBSTR(NAME, 1, COUNT)");
  ASSERT_NE(object, nullptr);
  uint8_t key[32];
  // Record, object and key buffer are each null in turn, and each must give the failure answer
  // instead of a crash.
  EXPECT_EQ(object->keyGen(object, nullptr, 1, key), kExprCallbackFailed);
  EXPECT_EQ(object->keyGen(nullptr, Record(), 1, key), kExprCallbackFailed);
  EXPECT_EQ(object->keyGen(object, Record(), 1, nullptr), kExprCallbackFailed);
  // The two branches have different types. With COUNT at 1 the blank NAME is chosen and gives 20
  // blanks; with COUNT at 0 the value is a date, which does not fit the string key settled at
  // build time.
  ExpressionObject* typed = MustBuild("IIF(COUNT > 0, NAME, BORN)");
  if (typed) {
    SetField("COUNT", "    1");
    EXPECT_EQ(Key(typed), Padded("", 20));
    SetField("COUNT", "    0");
    EXPECT_EQ(Key(typed), "failed") << "a date where the probe saw a string is no key of this object";
  }
}

TEST_F(ExpressionObjectTest, RecordFilterIsTrueExactlyForALeadingT) {
  ExpressionObject* condition = MustBuild("SALARY > 100 .AND. RECNO() = 7");
  ExpressionObject* text = MustBuild("NAME");
  ASSERT_NE(condition, nullptr);
  ASSERT_NE(text, nullptr);
  // The start value 9 is neither answer, so the first check also proves that the callback wrote a
  // result.
  uint16_t result = 9;
  SetField("SALARY", "       150");
  EXPECT_EQ(condition->recFilter(condition, Record(), 7, &result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(condition->recFilter(condition, Record(), 8, &result), 0);
  EXPECT_EQ(result, 0) << "RECNO() answers the record number given";
  SetField("SALARY", "        50");
  EXPECT_EQ(condition->recFilter(condition, Record(), 7, &result), 0);
  EXPECT_EQ(result, 0);
  // The filter also takes plain strings and looks at their first character, case included: "Tom"
  // passes and "tom" does not.
  SetField("NAME", "Tom");
  EXPECT_EQ(text->recFilter(text, Record(), 7, &result), 0);
  EXPECT_EQ(result, 1) << "a string starting with T holds";
  SetField("NAME", "tom");
  EXPECT_EQ(text->recFilter(text, Record(), 7, &result), 0);
  EXPECT_EQ(result, 0);
}

TEST_F(ExpressionObjectTest, RecordFilterReportsAFailedEvaluation) {
  // BORN > 3 compares a date with a number. It is reached only when COUNT is not above 0, so the
  // object builds and the error appears during evaluation.
  ExpressionObject* object = MustBuild("IIF(COUNT > 0, NAME = 'a', BORN > 3)");
  ASSERT_NE(object, nullptr);
  SetField("COUNT", "    0");
  uint16_t result = 9;
  EXPECT_EQ(object->recFilter(object, Record(), 1, &result), kExprCallbackFailed);
  // The result is overwritten with 0 even on failure, so a caller that ignores the answer sees a
  // record that does not pass.
  EXPECT_EQ(result, 0);
}

// The flag reads the opposite way from the callback names: 0 means exact comparison and 1 means
// inexact, where 'Smith' = 'Sm' holds because the right side is a prefix of the left.
TEST_F(ExpressionObjectTest, ExactFlagCallbacksStoreTheInverseOfTheirArgument) {
  ExpressionObject* object = MustBuild("NAME = 'Sm'");
  ASSERT_NE(object, nullptr);
  SetField("NAME", "Smith");
  uint16_t flag = 9, result = 9;
  ASSERT_EQ(object->getExact(object, 0, &flag), 0);
  EXPECT_EQ(flag, 0) << "comparisons are exact by default";
  EXPECT_EQ(object->recFilter(object, Record(), 1, &result), 0);
  EXPECT_EQ(result, 0);

  EXPECT_EQ(object->setExact(object, 0, 1), 0);
  EXPECT_EQ(object->getExact(object, 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(object->recFilter(object, Record(), 1, &result), 0);
  EXPECT_EQ(result, 1) << "inexact: 'Smith' = 'Sm'";
  ExpressionObject* other = MustBuild("NAME == 'Sm'");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->recFilter(other, Record(), 1, &result), 0);
  EXPECT_EQ(result, 0) << "== compares exactly whatever the flag";

  // Setting the flag through the second object changes what the first one reads and how it
  // compares. It also puts the default back.
  EXPECT_EQ(other->setExact(other, 0, 0), 0);
  EXPECT_EQ(object->getExact(object, 0, &flag), 0);
  EXPECT_EQ(flag, 0) << "the flag belongs to the expression engine, not to one object";
  EXPECT_EQ(object->recFilter(object, Record(), 1, &result), 0);
  EXPECT_EQ(result, 0);
}

}  // namespace
