/*
 * Checks that each tested slot of the driver's dispatch table leads to the right operation,
 * without repeating the full tests of those operations. It first looks at the table as a plain
 * array of pointers to find the empty slots and the closing null, then calls slots by name and
 * looks for an answer that only the intended operation would give. The date routines obtained from
 * the table are also run on real values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/binding.h"
#include "fields/field_types.h"
#include "module/dispatch_template.h"

namespace {

// Indexing like this relies on the table consisting of nothing but pointer-sized entries, so a
// member of another size would shift every slot behind it.
void* const* Slots() { return reinterpret_cast<void* const*>(&kDispatchTable); }

TEST(DispatchTable, HasThirtyFiveSlotsAndATrailingNull) {
  for (int i = 0; i <= 34; ++i) {
    if (i == 31 || i == 32)
      EXPECT_EQ(Slots()[i], nullptr) << "slot " << i;
    else
      EXPECT_NE(Slots()[i], nullptr) << "slot " << i;
  }
  EXPECT_EQ(Slots()[35], nullptr);
}

TEST(DispatchTable, NotOfferedSlotsAnswerTheirCodes) {
  DriverObject d{};
  for (NotOfferedSlot slot : {kDispatchTable.slot5, kDispatchTable.slot23, kDispatchTable.slot27, kDispatchTable.slot28,
                              kDispatchTable.slot30})
    EXPECT_EQ(slot(&d), ErrNotSupported);
  // Slot 9 answers with a different code from the five above, so it is checked on its own.
  EXPECT_EQ(kDispatchTable.slot9(&d), ErrNotSupportedHere);
}

TEST(DispatchTable, AcceptingSlotsDoNothing) {
  DriverObject d{};
  int object = 7;
  EXPECT_EQ(kDispatchTable.AcceptPointer(&d, &object), 0);
  EXPECT_EQ(kDispatchTable.AcceptPointerAgain(&d, nullptr), 0);
  // Preset to a value other than 0, so the check below proves that the slot really wrote its
  // answer.
  uint16_t word = 0xEEEE;
  EXPECT_EQ(kDispatchTable.AnswerZeroWord(&d, &object, &word), 0);
  EXPECT_EQ(word, 0);
  EXPECT_EQ(object, 7);
}

// Each capability slot answers its own question (a slot wired to the wrong operation would
// fail here even though the operations themselves are right).
TEST(DispatchTable, CapabilitySlotsReachTheirOperations) {
  DriverObject d{};
  d.tableLevel = 5;
  // One buffer serves all record queries in turn, and each check reads a byte or text that the
  // latest call has just written.
  uint8_t record[160] = {};
  ASSERT_EQ(kDispatchTable.GetDriverType(&d, record), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 68), "STANDARD");
  ASSERT_EQ(kDispatchTable.GetTableType(&d, 2, record), 0);
  EXPECT_EQ(record[122], 4);
  ASSERT_EQ(kDispatchTable.GetFieldType(&d, 1, 7, 0, record), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 2), "VELLOLOCK");
  ASSERT_EQ(kDispatchTable.GetIndexType(&d, 2, record), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 2), "MDXTAG");
  char ext[8] = "AB";
  uint16_t code = 0;
  ASSERT_EQ(kDispatchTable.GetExtension(&d, 3, &code, ext), 0);
  EXPECT_EQ(code, 8);
  EXPECT_STREQ(ext, "ABT");
  ASSERT_EQ(kDispatchTable.GetDriverRecord(&d, record), 0);
  EXPECT_EQ(record[16], 1);
  char name[8] = {};
  uint16_t length = 0;
  ASSERT_EQ(kDispatchTable.GetDriverProperty(&d, 0x00030002, name, sizeof name, &length), 0);
  EXPECT_STREQ(name, "VELLO");

  FieldDesc physical{};
  FieldDesc logical{};
  physical.type = 0x205;
  physical.units1 = 8;
  void* reader = nullptr;
  void* writer = nullptr;
  // The second argument picks the direction: 0 returns the routine that reads the physical field,
  // 1 the one that writes it.
  ASSERT_EQ(kDispatchTable.SelectTranslation(&d, 0, &physical, &logical, &reader), 0);
  EXPECT_EQ(logical.type, 2);
  ASSERT_EQ(kDispatchTable.SelectTranslation(&d, 1, &physical, &logical, &writer), 0);
  // The routines move a date between its text and the engine's day number.
  uint8_t text[8];
  const int32_t day = 728'000;
  ASSERT_EQ(reinterpret_cast<FieldPutProc>(writer)(&day, text, 8, 0), 0);
  int32_t back = 0;
  ASSERT_EQ(reinterpret_cast<FieldGetProc>(reader)(text, &back, 8, 0), 0);
  EXPECT_EQ(back, day);
  // A round trip alone would also succeed if both routines shared the same wrong day count, so a
  // fixed date is checked against the calendar as well.
  const uint8_t february15[] = {'1', '9', '9', '4', '0', '2', '1', '5'};
  ASSERT_EQ(reinterpret_cast<FieldGetProc>(reader)(february15, &back, 8, 0), 0);
  uint16_t month = 0, dayOfMonth = 0;
  int32_t year = 0;
  ASSERT_EQ(EngineDecodeDate(back, &month, &dayOfMonth, &year), 0);
  // Packs the three parts into one number: 1994 * 10000 + 2 * 100 + 15 = 19940215.
  EXPECT_EQ(year * 10000 + month * 100 + dayOfMonth, 19940215);
  // Cleared because SelectTranslation has already filled it, and the values checked next must come
  // from MapFieldDesc.
  logical = FieldDesc{};
  ASSERT_EQ(kDispatchTable.MapFieldDesc(&d, 0, &physical, &logical, 0, 0, 5), 0);
  EXPECT_EQ(logical.length, 4);
  EXPECT_EQ(logical.units1, 8);
  EXPECT_EQ(kDispatchTable.ValidateNameLd(&d, "NAME", 0, "VL437US0", 0), ErrNotSupported);
}

}  // namespace
