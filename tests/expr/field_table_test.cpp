/*
 * Checks how field descriptions turn into numbered slots, typed reference cells and name lookups.
 * Some tests use the fixture's table through Find; others build a small table of their own, always
 * in the order slot storage, FieldNameTableInit, FieldNameTableFill, lookup. Both kinds use the
 * driver the fixture opened, and a lookup answers the slot number or -1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "expr/field_name_table.h"
#include "expr_fixture.h"

namespace {

class FieldTableTest : public ExprTest {
 protected:
  int Find(const std::string& name) { return FieldNameTableFind(&table_, name.data(), name.size(), ld_); }
};

TEST_F(FieldTableTest, SlotsInFieldOrderWithoutTheLockField) {
  // Sixteen descriptions give fifteen slots.
  EXPECT_EQ(table_.count, fields_.size() - 1);
  EXPECT_EQ(Find("NAME"), 0);
  EXPECT_EQ(Find("QTY"), 2);
  EXPECT_EQ(Find("_VELLOLOCK"), -1);
  EXPECT_EQ(Find("BIRTH"), 3);  // the slot after the skipped lock field
  const FieldRef birth = FieldRefOf(table_.slots[3].ref);
  EXPECT_EQ(birth.slot, 3);
  EXPECT_EQ(birth.fieldNumber, 4);  // field numbers still count the lock field
  EXPECT_EQ(birth.offset, 60);
}

TEST_F(FieldTableTest, ReferenceCellsByType) {
  struct Case {
    uint16_t type;
    uint16_t width;
    uint8_t tag;
    // Kept apart from width because the reference can differ from the description: a logical field
    // of width 1 gives 3, and a memo field of width 4 gives 10.
    uint16_t refWidth;
  } cases[] = {
      {0x201, 20, TagCharField, 20},  {0x202, 10, TagNumericField, 10}, {0x203, 10, TagMemoField, 10},
      {0x204, 1, TagLogicalField, 3}, {0x205, 8, TagDateField, 8},      {0x206, 20, TagFloatField, 20},
      {0x208, 10, TagMemoField, 10},  {0x209, 10, TagMemoField, 10},    {0x20A, 4, TagArgCount, 4},
      {0x203, 4, TagMemoField, 10},
  };
  for (const Case& c : cases) {
    // The decimals 3, offset 17, slot 5 and field number 9 must come through unchanged for every
    // type, character fields included.
    const ExprValue cell = FieldReferenceCell(RecordField("F", c.type, c.width, 3, 17), 5, 9);
    EXPECT_EQ(cell.type, c.tag) << std::hex << c.type;
    const FieldRef ref = FieldRefOf(cell);
    EXPECT_EQ(ref.width, c.refWidth) << std::hex << c.type;
    EXPECT_EQ(ref.slot, 5);
    EXPECT_EQ(ref.fieldNumber, 9);
    EXPECT_EQ(ref.offset, 17);
    EXPECT_EQ(ref.decimals, 3);
  }
}

TEST_F(FieldTableTest, LookupIsCaseBlindThroughTheLanguageDriver) {
  EXPECT_EQ(Find("name"), 0);
  EXPECT_EQ(Find("NaMe"), 0);
  // A shorter and a longer name both miss, so a shared beginning is not a match.
  EXPECT_EQ(Find("NAM"), -1);
  EXPECT_EQ(Find("NAMES"), -1);
  // Code page 437: u-umlaut 0x81 upper-cases to 0x9A.
  std::vector<FieldDesc> fields = {RecordField("M\x9aLLER", 0x201, 10, 0, 1)};
  std::vector<FieldSlot> slots(1);
  FieldNameTable table;
  FieldNameTableInit(&table, slots.data(), 1);
  ASSERT_EQ(FieldNameTableFill(&table, fields.data(), 1, ld_), ExprOk);
  // The field holds 0x9A and the lookup passes 0x81, so a match needs the driver's case mapping;
  // folding ASCII letters alone would leave the two bytes different.
  const std::string lower = "m\x81ller";
  EXPECT_EQ(FieldNameTableFind(&table, lower.data(), lower.size(), ld_), 0);
}

TEST_F(FieldTableTest, NamesAreComparedByTheirFirst32Characters) {
  const std::string name31(31, 'Q');
  std::vector<FieldDesc> fields = {RecordField(name31.c_str(), 0x201, 10, 0, 1)};
  std::vector<FieldSlot> slots(1);
  FieldNameTable table;
  FieldNameTableInit(&table, slots.data(), 1);
  ASSERT_EQ(FieldNameTableFill(&table, fields.data(), 1, ld_), ExprOk);
  EXPECT_EQ(FieldNameTableFind(&table, name31.data(), name31.size(), ld_), 0);
  // All the characters are Q, so length alone decides: 32 after the cut against the field's 31.
  const std::string longer(33, 'Q');  // cut to 32: one character more than the field
  EXPECT_EQ(FieldNameTableFind(&table, longer.data(), longer.size(), ld_), -1);
  // The given length bounds the name even without a NUL.
  EXPECT_EQ(FieldNameTableFind(&table, longer.data(), 31, ld_), 0);
}

TEST_F(FieldTableTest, ManyFieldsShareTheChains) {
  std::vector<FieldDesc> fields;
  char name[8];
  // Names go in as F0 to F599 and are looked up in lower case. Comparing the slot with i also
  // catches a lookup that stops at a wrong name on a shared chain.
  for (int i = 0; i < 600; ++i) {
    std::snprintf(name, sizeof name, "F%d", i);
    fields.push_back(RecordField(name, 0x202, 4, 0, 1));
  }
  std::vector<FieldSlot> slots(fields.size());
  FieldNameTable table;
  FieldNameTableInit(&table, slots.data(), static_cast<uint16_t>(slots.size()));
  ASSERT_EQ(FieldNameTableFill(&table, fields.data(), static_cast<uint16_t>(fields.size()), ld_), ExprOk);
  for (int i = 0; i < 600; ++i) {
    std::snprintf(name, sizeof name, "f%d", i);
    ASSERT_EQ(FieldNameTableFind(&table, name, std::strlen(name), ld_), i) << name;
  }
  EXPECT_EQ(FieldNameTableFind(&table, "F600", 4, ld_), -1);
}

TEST_F(FieldTableTest, FirstOfTwoEqualNamesWins) {
  std::vector<FieldDesc> fields = {RecordField("dup", 0x201, 10, 0, 1), RecordField("DUP", 0x202, 4, 0, 11)};
  std::vector<FieldSlot> slots(2);
  FieldNameTable table;
  FieldNameTableInit(&table, slots.data(), 2);
  // Names that differ in case alone are no error when filling; the lookup settles on the earlier
  // slot.
  ASSERT_EQ(FieldNameTableFill(&table, fields.data(), 2, ld_), ExprOk);
  EXPECT_EQ(FieldNameTableFind(&table, "Dup", 3, ld_), 0);
}

TEST_F(FieldTableTest, FullTableFails) {
  std::vector<FieldSlot> slots(3);
  FieldNameTable table;
  FieldNameTableInit(&table, slots.data(), 3);
  // NAME, AMOUNT and QTY take the three slots, the lock field is passed over, and BIRTH finds no
  // room. The entries made before the failure stay counted.
  EXPECT_EQ(FieldNameTableFill(&table, fields_.data(), static_cast<uint16_t>(fields_.size()), ld_), ExprNameTableFull);
  EXPECT_EQ(table.count, 3);
  // The lock field needs no slot: four fields with it fit into three slots.
  FieldNameTableInit(&table, slots.data(), 3);
  // Starts at AMOUNT, so the four are AMOUNT, QTY, the lock field and BIRTH. The Init call before
  // it makes the full table usable again.
  EXPECT_EQ(FieldNameTableFill(&table, fields_.data() + 1, 4, ld_), ExprOk);
}

}  // namespace
