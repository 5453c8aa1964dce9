// Field maps and rights lists: the record images they produce in both directions, field access
// through a map, and the refusals.
#include "fields/field_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "fields/field_access.h"
#include "fields/record_image.h"
#include "test_table.h"

namespace {

// Checks how field maps and rights change the record images that pass between a caller's layout
// and the table's. A test gives partial descriptors to SetFieldMap, or sets rights and calls
// BuildRightsLists, and then sends a nine-byte sample record through the image routines held in
// the state. Get and Put call those routines through the state, so the same two helpers cover
// plain, mapped and restricted copies. Rights have to be in place before the map or the lists are
// built from them.
FieldDesc Named(const char* name, uint16_t number = 0, uint16_t type = PhysCharacter) {
  FieldDesc d{};
  d.number = number;
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  return d;
}

// No name and type 0: the entry takes up length bytes in the mapped record but stands for no table
// field.
FieldDesc Placeholder(uint16_t length) {
  FieldDesc d{};
  d.type = 0;
  d.length = length;
  return d;
}

std::string Image(const std::vector<uint8_t>& r) { return std::string(r.begin(), r.end()); }

class FieldMapTest : public ::testing::Test {
 protected:
  void SetUp() override { InitTranslationState(&state); }
  void TearDown() override { ReleaseTranslationState(&state); }

  // The # fill makes bytes the routine leaves alone visible. The routine is given no size, so
  // callerLength must cover the whole mapped record.
  std::vector<uint8_t> Get(const std::vector<uint8_t>& physical, size_t callerLength) {
    std::vector<uint8_t> out(callerLength, '#');
    state.getImage(state, table.layout(), physical.data(), out.data());
    return out;
  }
  // What physical held before matters: fields that are unmapped or not writable must keep it.
  void Put(const std::string& caller, std::vector<uint8_t>& physical) {
    state.putImage(state, table.layout(), reinterpret_cast<const uint8_t*>(caller.data()), physical.data());
  }
  void GrantRights(RightsBlock rights) {
    state.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
    ASSERT_NE(state.rights, nullptr);
    *state.rights = rights;
  }

  TestTable table{{"NAME", PhysCharacter, 3}, {"QTY", PhysNumeric, 4}, {"PAID", PhysLogical, 1}};
  TranslationState state;
  // Lead byte, then NAME at offset 1, QTY at 4 and PAID at 8.
  const std::vector<uint8_t> record = {'*', 'a', 'b', 'c', ' ', ' ', '1', '2', 'T'};
};

TEST_F(FieldMapTest, PlainImagesAreCopies) {
  EXPECT_EQ(Image(Get(record, 9)), Image(record));
  std::vector<uint8_t> physical(9, '#');
  Put(" xyz  -5F", physical);
  EXPECT_EQ(Image(physical), " xyz  -5F");
}

TEST_F(FieldMapTest, MapReordersAndFillsUnnamedEntries) {
  // The lead byte and widths 1, 2 and 3 give the length of 7. The lower-case name shows that case
  // is ignored.
  const FieldDesc map[] = {Named("PAID"), Placeholder(2), Named("name")};
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 3, map), 0);
  EXPECT_EQ(state.mapCount, 3);
  EXPECT_EQ(state.mapRecordLength, 7);
  // The explicit length keeps the literal from ending at its first zero byte.
  EXPECT_EQ(Image(Get(record, 7)), std::string("*T\0\0abc", 7));

  std::vector<uint8_t> physical = record;
  Put(std::string(" F\x7\x7xyz", 7), physical);  // the unnamed entry's bytes go nowhere
  EXPECT_EQ(Image(physical), std::string(" xyz  12F"));

  // Positive numbers count in the map, negative ones in the table.
  state.translationMode = kModeLogical;
  const std::vector<uint8_t> mapped = Get(record, 7);
  int16_t paid = 0;
  uint16_t blank = 1;
  EXPECT_EQ(GetField(state, table.layout(), 1, mapped.data(), &paid, &blank), 0);
  EXPECT_EQ(paid, 1);
  char name[4];
  EXPECT_EQ(GetField(state, table.layout(), 3, mapped.data(), name, &blank), 0);
  EXPECT_STREQ(name, "abc");
  EXPECT_EQ(GetField(state, table.layout(), 2, mapped.data(), name, &blank), 0);
  EXPECT_EQ(blank, 1);  // names no table field
  int16_t qty = 0;
  // A negative number reads at the table's own offsets, so it needs the unmapped record.
  EXPECT_EQ(GetField(state, table.layout(), -2, record.data(), &qty, &blank), 0);
  EXPECT_EQ(qty, 12);
  EXPECT_EQ(GetField(state, table.layout(), 4, mapped.data(), &qty, &blank), ErrInvalidType);
  FieldCompareProc routine;
  uint16_t useDefault = 0;
  EXPECT_EQ(GetFieldCompare(state, table.layout(), 2, 0, &routine, &useDefault), 0);
  EXPECT_EQ(useDefault, 1);

  // Count 0 removes the map.
  EXPECT_EQ(SetFieldMap(&state, table.layout(), 0, nullptr), 0);
  EXPECT_EQ(state.mapCount, 0);
  EXPECT_EQ(Image(Get(record, 9)), Image(record));
}

TEST_F(FieldMapTest, FieldsAreFoundByNumberThenByName) {
  // Number 2 with a name that is not field 2's: found by name instead.
  const FieldDesc map[] = {Named("NAME", 2), Named("", 2), Named("qty", 2)};
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 3, map), 0);
  EXPECT_EQ(state.mapDescs[0].number, 1);
  EXPECT_EQ(state.mapDescs[1].number, 2);
  EXPECT_EQ(state.mapDescs[2].number, 2);
  EXPECT_EQ(state.mapDescs[2].offset, 1 + 3 + 4);
  EXPECT_EQ(state.mapRecordLength, 12);
}

TEST_F(FieldMapTest, RefusedMaps) {
  const FieldDesc unknown[] = {Named("NAME"), Named("PRICE")};
  EXPECT_EQ(SetFieldMap(&state, table.layout(), 2, unknown), ErrInvalidState);
  EXPECT_EQ(state.mapCount, 0);
  EXPECT_EQ(Image(Get(record, 9)), Image(record));

  const FieldDesc map[] = {Named("QTY")};
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 1, map), 0);
  // A map in place has to be removed before another is set, even an equal one.
  EXPECT_EQ(SetFieldMap(&state, table.layout(), 1, map), ErrInvalidState);
  EXPECT_EQ(SetFieldMap(&state, table.layout(), 0, nullptr), 0);

  // Unnamed entries give their own lengths; the mapped record must stay within 16 bits.
  const FieldDesc huge[] = {Placeholder(40000), Placeholder(40000)};
  // 1 + 40000 + 40000 is 80001; kept in 16 bits it would wrap to 14465 and look acceptable.
  EXPECT_EQ(SetFieldMap(&state, table.layout(), 2, huge), ErrRecordTooLong);
  EXPECT_EQ(state.mapCount, 0);
}

TEST_F(FieldMapTest, RightsHideUnreadableAndKeepUnwritableFields) {
  GrantRights({1, 1, 1, 1});
  table.field(1).rights = kFieldRightFull;
  table.field(2).rights = kFieldRightReadOnly;
  table.field(3).rights = kFieldRightNone;
  ASSERT_EQ(BuildRightsLists(&state, table.layout()), 0);
  EXPECT_EQ(Image(Get(record, 9)), "*abc  12 ");
  std::vector<uint8_t> physical = record;
  // The 9999 is dropped and QTY keeps its 12, while the lead byte, which is no field, does go
  // through.
  Put(" xyz9999F", physical);
  EXPECT_EQ(Image(physical), " xyz  12T");
}

TEST_F(FieldMapTest, NoRightsGiveBlankReadsAndNoWrites) {
  GrantRights({0, 0, 0, 0});
  for (int k = 1; k <= 3; ++k) table.field(k).rights = kFieldRightNone;
  ASSERT_EQ(BuildRightsLists(&state, table.layout()), 0);
  // Here even the lead byte is blanked, and below it is not written.
  EXPECT_EQ(Image(Get(record, 9)), std::string(9, ' '));
  std::vector<uint8_t> physical = record;
  Put(" xyz9999F", physical);
  EXPECT_EQ(physical, record);
}

TEST_F(FieldMapTest, FullRightsCopyPlainly) {
  GrantRights({1, 1, 1, 1});
  ASSERT_EQ(BuildRightsLists(&state, table.layout()), 0);
  // Empty step lists mean that a plain copy will do.
  EXPECT_EQ(state.readStepCount, 0);
  EXPECT_EQ(state.writeStepCount, 0);
  EXPECT_EQ(Image(Get(record, 9)), Image(record));
}

TEST_F(FieldMapTest, RightsFollowTheMap) {
  GrantRights({1, 1, 1, 1});
  table.field(1).rights = kFieldRightFull;
  table.field(2).rights = kFieldRightNone;
  table.field(3).rights = kFieldRightReadOnly;
  // As many readable entries as the table has fields, yet one entry is not readable.
  const FieldDesc map[] = {Named("NAME"), Named("PAID"), Named("NAME"), Named("QTY")};
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 4, map), 0);
  EXPECT_EQ(Image(Get(record, 12)), "*abcTabc    ");
  std::vector<uint8_t> physical = record;
  // NAME is mapped twice, so both entries write the same bytes and the later one stays: uvw over
  // xyz.
  Put(" xyzFuvw9999", physical);
  EXPECT_EQ(Image(physical), " uvw  12T");

  // Removing the map builds the lists over the table's fields again.
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 0, nullptr), 0);
  EXPECT_EQ(Image(Get(record, 9)), "*abc    T");
}

TEST_F(FieldMapTest, CopiesAreIndependent) {
  GrantRights({1, 1, 1, 0});
  table.field(3).rights = kFieldRightNone;
  const FieldDesc map[] = {Named("PAID"), Named("NAME")};
  ASSERT_EQ(SetFieldMap(&state, table.layout(), 2, map), 0);
  TranslationState copy;
  ASSERT_EQ(CopyTranslationState(state, &copy), 0);
  EXPECT_NE(copy.mapSteps, state.mapSteps);
  EXPECT_NE(copy.rights, state.rights);
  EXPECT_EQ(copy.rights->read, 0);
  // Wiping the source before the copy is used brings out any memory the two still share; the new
  // init gives TearDown a state it can release.
  ReleaseTranslationState(&state);
  InitTranslationState(&state);
  std::vector<uint8_t> out(5, '#');
  copy.getImage(copy, table.layout(), record.data(), out.data());
  EXPECT_EQ(Image(out), "* abc");
  ReleaseTranslationState(&copy);
}

}  // namespace
