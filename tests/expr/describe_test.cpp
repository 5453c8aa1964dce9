/*
 * Checks which key type and length DescribeResult derives from an expression's result cell, one
 * table row per kind of result. With the bcd flag, numeric results become kKeyBcd of length 12
 * whatever the field's width; without it, a numeric field keeps its width as text and a computed
 * number becomes an 8-byte double.
 */
#include <gtest/gtest.h>

#include <string>

#include "keys/key_description.h"

namespace {

struct DescribeCase {
  const char* name;
  ExprValue result;
  bool bcd;
  bool ok;
  uint16_t keyType;
  uint16_t keyLength;
};

ExprValue Field(uint8_t tag, uint16_t width) { return MakeFieldRef(tag, FieldRef{0, 0, 1, width, 2}); }

class DescribeResultTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeResultTest, KeyTypeAndLength) {
  const DescribeCase& c = GetParam();
  // Neither start value occurs in the table, so an output left unwritten fails the comparison.
  uint16_t type = 0xEEEE, length = 0xEEEE;
  ASSERT_EQ(DescribeResult(c.result, c.bcd, &type, &length), c.ok);
  // For a refused result the type and length columns are mere placeholders.
  if (!c.ok) return;
  EXPECT_EQ(type, c.keyType);
  EXPECT_EQ(length, c.keyLength);
}

// The String row claims length 17 over a one-character text: the key length has to come from the
// cell, not from the text.
const DescribeCase kCases[] = {
    {"NumericFieldAsText", Field(TagNumericField, 7), false, true, kKeyNumericText, 7},
    {"NumericFieldAsBcd", Field(TagNumericField, 7), true, true, kKeyBcd, 12},
    {"FloatFieldAsText", Field(TagFloatField, 20), false, true, kKeyNumericText, 20},
    {"FloatFieldAsBcd", Field(TagFloatField, 20), true, true, kKeyBcd, 12},
    {"LogicalField", Field(TagLogicalField, 3), false, true, kKeyLogical, 3},
    {"DateField", Field(TagDateField, 8), true, true, kKeyDate, 8},
    {"CharacterField", Field(TagCharField, 33), true, true, kKeyCharacter, 33},
    {"MemoField", Field(TagMemoField, 10), false, false, 0, 0},
    {"IntegerAsDouble", MakeInteger(5), false, true, kKeyDouble, 8},
    {"IntegerAsBcd", MakeInteger(5), true, true, kKeyBcd, 12},
    {"FloatAsDouble", MakeFloat(2.5L), false, true, kKeyDouble, 8},
    {"FloatAsBcd", MakeFloat(2.5L), true, true, kKeyBcd, 12},
    {"Logical", MakeLogical(true), false, true, kKeyLogical, 1},
    {"Date", MakeDate(2449718), false, true, kKeyDate, 8},
    {"String", MakeString(17, "x"), true, true, kKeyCharacter, 17},
    {"EmptyString", MakeString(0, ""), false, true, kKeyCharacter, 0},
    {"ArgumentCount", MakeArgCount(2), false, false, 0, 0},
    {"UnknownFieldType", Field(TagArgCount, 4), false, false, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Results, DescribeResultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
