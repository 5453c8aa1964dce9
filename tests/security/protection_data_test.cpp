// A table's protection as header bytes and masks, and the checks of a protection record.
#include "security/protection_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "abi/dbf_header.h"
#include "security_fixture.h"

namespace {

using namespace security;

// A level is stored as that many low bits set, so 3 becomes 0x07 and 8 becomes 0xFF, and the loop
// checks that every level from 0 to 8 survives the trip back.
TEST(ProtectionData, LevelsAreTheirLowestBits) {
  EXPECT_EQ(LevelByte(0), 0x00);
  EXPECT_EQ(LevelByte(1), 0x01);
  EXPECT_EQ(LevelByte(3), 0x07);
  EXPECT_EQ(LevelByte(8), 0xFF);
  for (uint16_t l = 0; l <= 8; ++l) EXPECT_EQ(LevelOfByte(LevelByte(l)), l);
  EXPECT_EQ(LevelOfByte(0x0B), 2);  // counted from bit 0 up to the first clear bit
  EXPECT_TRUE(IsLevelByte(0x3F));
  // A level byte must be one unbroken run from bit 0: 0x0B has a gap at bit 2, and 0x80 lacks bit
  // 0 altogether.
  EXPECT_FALSE(IsLevelByte(0x0B));
  EXPECT_FALSE(IsLevelByte(0x80));
}

using Rights = sectest::TestProtection;

// Each case spoils one value of a fresh record, so a refusal can be put down to that value alone.
// LongGroup fills the whole array and leaves no room for a NUL.
TEST(ProtectionData, CheckProtectionRefusesWhatTheHeaderCannotHold) {
  struct Case {
    const char* name;
    void (*spoil)(Rights&);
  } cases[] = {
      {"EmptyGroup", [](Rights& r) { r.record.groupName[0] = 0; }},
      {"LongGroup", [](Rights& r) { std::memset(r.record.groupName, 'G', sizeof r.record.groupName); }},
      {"ReadLevel9", [](Rights& r) { r.record.readLevel = 9; }},
      {"DeleteLevel300", [](Rights& r) { r.record.deleteLevel = 300; }},
      {"EntryLevel0", [](Rights& r) { r.record.levels[2].level = 0; }},
      {"EntryLevel9", [](Rights& r) { r.record.levels[7].level = 9; }},
      {"FieldNumber0", [](Rights& r) { r.items[1][0].field = 0; }},
      {"FieldNumberPastTheFields", [](Rights& r) { r.items[1][2].field = 4; }},
      {"Right2", [](Rights& r) { r.items[4][1].right = 2; }},
      {"Right30", [](Rights& r) { r.items[4][1].right = 30; }},
  };
  for (const Case& c : cases) {
    Rights r("SALES", 3);
    c.spoil(r);
    EXPECT_EQ(CheckProtection(&r.record, 3), ErrBadProtection) << c.name;
  }
  // CheckProtection also writes to the record it accepts, which is why the changed modifyLevel is
  // read back afterwards.
  Rights r("SALES", 3, kProtectReadOnly);
  r.record.modifyLevel = 0;
  r.record.levels[5].fields = nullptr;  // a level without field rights
  ASSERT_EQ(CheckProtection(&r.record, 3), 0);
  EXPECT_EQ(r.record.modifyLevel, 8);  // 0 is taken as 8
}

TEST(ProtectionData, MasksAndHeaderBytesGoBothWays) {
  Rights r("SALES", 3, kProtectNone);
  r.record.readLevel = 5;
  r.record.modifyLevel = 3;
  r.record.insertLevel = 2;
  r.record.deleteLevel = 1;
  // Field 1: full at every level; field 2: levels 1-4 read it, 1-2 change it; field 3: only
  // level 1 reads it.
  for (uint16_t k = 0; k < kLevelCount; ++k) {
    // k counts from 0 while levels count from 1, so k < 2 means levels 1 and 2.
    r.items[k][0].right = kProtectFull;
    r.items[k][1].right = k < 2 ? kProtectFull : k < 4 ? kProtectReadOnly : kProtectNone;
    r.items[k][2].right = k == 0 ? kProtectReadOnly : kProtectNone;
  }
  ASSERT_EQ(CheckProtection(&r.record, 3), 0);
  uint8_t readMasks[3], changeMasks[3];
  // Bit k of a mask stands for level k + 1. Field 2 is readable at levels 1-4, bits 0-3, which
  // gives 0x0F, and changeable at levels 1-2, which gives 0x03.
  MasksOf(r.record, 3, readMasks, changeMasks);
  EXPECT_EQ(readMasks[0], 0xFF);
  EXPECT_EQ(changeMasks[0], 0xFF);
  EXPECT_EQ(readMasks[1], 0x0F);
  EXPECT_EQ(changeMasks[1], 0x03);
  EXPECT_EQ(readMasks[2], 0x01);
  EXPECT_EQ(changeMasks[2], 0x00);

  uint8_t header[32] = {};
  PutProtectionBytes(r.record, header);
  // The header pads the group name with blanks to eight bytes and keeps no NUL; ProtectionOf has
  // to strip the blanks again.
  EXPECT_EQ(std::memcmp(header + dbf::kGroupName, "SALES   ", 8), 0);
  EXPECT_EQ(header[dbf::kRightLevels + 0], 0x1F);
  EXPECT_EQ(header[dbf::kRightLevels + 1], 0x07);
  EXPECT_EQ(header[dbf::kRightLevels + 2], 0x03);
  EXPECT_EQ(header[dbf::kRightLevels + 3], 0x01);

  // The right 99 is a filler that no expected value equals, so an item that ProtectionOf failed to
  // write would show up below. It writes through the pointers in the record, which lead to
  // back.items.
  Rights back("", 3, 99);
  ProtectionOf(header, readMasks, changeMasks, 3, &back.record);
  EXPECT_STREQ(back.record.groupName, "SALES");
  EXPECT_EQ(back.record.readLevel, 5);
  EXPECT_EQ(back.record.modifyLevel, 3);
  EXPECT_EQ(back.record.insertLevel, 2);
  EXPECT_EQ(back.record.deleteLevel, 1);
  for (uint16_t k = 0; k < kLevelCount; ++k) {
    EXPECT_EQ(back.record.levels[k].level, k + 1);
    for (uint16_t i = 0; i < 3; ++i) {
      EXPECT_EQ(back.items[k][i].field, i + 1);
      EXPECT_EQ(back.items[k][i].right, r.items[k][i].right) << "level " << k + 1 << " field " << i + 1;
    }
  }
}

// With all four level bytes zero, the group name and the masks are disregarded: the name comes
// back empty, and masks of 0 still give full rights at every level.
TEST(ProtectionData, AHeaderWithoutLevelsIsUnprotected) {
  uint8_t header[32] = {};
  std::memcpy(header + dbf::kGroupName, "IGNORED ", 8);
  uint8_t masks[2] = {0, 0};
  Rights r("", 2, 99);
  ProtectionOf(header, masks, masks, 2, &r.record);
  EXPECT_STREQ(r.record.groupName, "");
  EXPECT_EQ(r.record.readLevel, 8);
  EXPECT_EQ(r.record.deleteLevel, 8);
  for (uint16_t k = 0; k < kLevelCount; ++k)
    for (const FieldRightItem& item : r.items[k]) EXPECT_EQ(item.right, kProtectFull);
}

}  // namespace
