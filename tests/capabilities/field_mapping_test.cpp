/*
 * Runs tables of sample field descriptors through SelectTranslation and MapFieldDesc and compares
 * what they leave behind. SelectTranslation sets the logical type, subtype and length and hands
 * out a converter; MapFieldDesc also fills in units and the physical length, its second argument
 * giving the direction, 0 from physical to logical and 1 back. Descriptors start out filled with
 * marker values, so the tests see both what was written and what was left alone.
 */
#include "fields/field_mapping.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint16_t kUntouched = 0xEEEE;

// Every byte becomes 0xEE before the four members are assigned, so length reads as kUntouched, two
// such bytes, until the code under test writes it.
FieldDesc Desc(uint16_t type, uint16_t width, uint16_t decimals = 0, uint16_t subtype = 0) {
  FieldDesc f;
  std::memset(&f, 0xEE, sizeof f);
  f.type = type;
  f.subtype = subtype;
  f.units1 = width;
  f.units2 = decimals;
  return f;
}

struct LogicalCase {
  uint16_t physical, width, decimals;
  uint16_t type, subtype, length;  // length kUntouched: left as it was
};
// The length depends on the type: 0x201 gives width plus one (254 becomes 255), 0x207 width minus
// one (24 becomes 23), 0x20A the width itself. Codes 0x203, 0x208 and 0x209 share logical type 3,
// differ in the subtype and must leave the length unwritten.
const LogicalCase kLogicalCases[] = {
    {0x201, 1, 0, 1, 0, 2},
    {0x201, 254, 0, 1, 0, 255},
    {0x202, 4, 0, 5, 0, 2},  // a narrow whole number reads as a 16-bit integer
    {0x202, 5, 0, 7, 0, 8},  // five digits may not fit
    {0x202, 4, 1, 7, 0, 8},  // decimals always read as floating point
    {0x202, 1, 0, 5, 0, 2},
    {0x202, 20, 19, 7, 0, 8},
    {0x206, 3, 0, 5, 0, 2},
    {0x206, 10, 2, 7, 0, 8},
    {0x203, 10, 0, 3, 22, kUntouched},
    {0x204, 1, 0, 4, 0, 2},
    {0x205, 8, 0, 2, 0, 4},
    {0x207, 24, 0, 16, 0, 23},
    {0x208, 10, 0, 3, 27, kUntouched},
    {0x209, 10, 0, 3, 28, kUntouched},
    {0x20A, 7, 0, 9, 0, 7},
};

TEST(SelectTranslation, SetsTheLogicalDescriptorAndHandsOutAConverter) {
  for (const LogicalCase& c : kLogicalCases) {
    // Both directions must give the same descriptor; which converter comes out is not checked.
    for (uint16_t direction : {0, 1}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.physical << std::dec << " width " << c.width << " dec "
                                      << c.decimals << " direction " << direction);
      const FieldDesc physical = Desc(c.physical, c.width, c.decimals);
      FieldDesc logical = Desc(0, 0x1111, 0x2222, 0x3333);
      logical.length = kUntouched;
      void* routine = nullptr;
      EXPECT_EQ(SelectTranslation(nullptr, direction, &physical, &logical, &routine), ResultOk);
      EXPECT_NE(routine, nullptr);
      EXPECT_EQ(logical.type, c.type);
      EXPECT_EQ(logical.subtype, c.subtype);
      EXPECT_EQ(logical.length, c.length);
      EXPECT_EQ(logical.units1, 0x1111) << "the units are not the selection's";
    }
  }
}

TEST(SelectTranslation, RefusesWideNumbersAndUnknownCodes) {
  // Width 20 passes in kLogicalCases, so 21 is the first one refused for 0x202. Code 0x201 has no
  // such limit at 300, and 0x200 and 0x20B sit just outside the known codes.
  const struct {
    uint16_t physical, width;
    Result rc;
  } cases[] = {
      {0x202, 21, ErrFieldTooWide},       {0x206, 255, ErrFieldTooWide},      {0x201, 300, ResultOk},
      {0x200, 1, ErrUnknownPhysicalType}, {0x20B, 1, ErrUnknownPhysicalType}, {0, 1, ErrUnknownPhysicalType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.physical << std::dec << " width " << c.width);
    const FieldDesc physical = Desc(c.physical, c.width);
    FieldDesc logical = Desc(0, 0);
    void* routine = nullptr;
    const Result rc = SelectTranslation(nullptr, 0, &physical, &logical, &routine);
    EXPECT_EQ(rc, c.rc);
    if (c.rc) {
      EXPECT_EQ(logical.type, 0) << "a refused field leaves the logical descriptor";
    }
  }
}

TEST(MapFieldDesc, PhysicalToLogicalCopiesUnitsAndSetsThePhysicalLength) {
  for (const LogicalCase& c : kLogicalCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.physical << std::dec << " width " << c.width);
    FieldDesc physical = Desc(c.physical, c.width, c.decimals, 0x4444);
    FieldDesc logical = Desc(0, 0x1111, 0x2222, 0x3333);
    logical.length = kUntouched;
    ASSERT_EQ(MapFieldDesc(nullptr, 0, &physical, &logical, 0, 0, 5), 0);
    EXPECT_EQ(logical.type, c.type);
    EXPECT_EQ(logical.subtype, c.subtype);
    EXPECT_EQ(logical.length, c.length);
    EXPECT_EQ(logical.units1, c.width);
    EXPECT_EQ(logical.units2, c.decimals);
    // The physical length follows the stored width, not the logical length: 0x202 with width 4
    // gives 4 here but 2 on the logical side.
    uint16_t physicalLength = c.width;
    if (c.physical == 0x203 || c.physical == 0x208 || c.physical == 0x209) physicalLength = 10;
    if (c.physical == 0x204) physicalLength = 1;
    if (c.physical == 0x205) physicalLength = 8;
    EXPECT_EQ(physical.length, physicalLength);
    EXPECT_EQ(physical.type, c.physical);
    EXPECT_EQ(physical.subtype, 0x4444);
  }
}

TEST(MapFieldDesc, PhysicalToLogicalRefusals) {
  FieldDesc physical = Desc(0x202, 21);
  FieldDesc logical = Desc(0, 0);
  EXPECT_EQ(MapFieldDesc(nullptr, 0, &physical, &logical, 0, 0, 5), ErrFieldTooWide);
  // Desc refills the marker, so the length check below speaks for this refusal alone, while
  // logical is reused and covers both.
  physical = Desc(0x301, 1);
  EXPECT_EQ(MapFieldDesc(nullptr, 0, &physical, &logical, 0, 0, 5), ErrUnknownPhysicalType);
  EXPECT_EQ(physical.length, kUntouched);
  EXPECT_EQ(logical.type, 0);
}

TEST(MapFieldDesc, LogicalToPhysicalForCreation) {
  // At level 5 subtypes 25 and 27 give 0x208, and 26 and 28 give 0x209. The rows at levels 3, 4
  // and 25 fall back to 0x203, so a plain "5 or more" comparison would fail. Type 5 gets 6
  // positions, enough for -32768.
  const struct {
    uint16_t logical, subtype, width, level;
    uint16_t physical, physWidth, physDecimals;
  } cases[] = {
      {1, 0, 30, 5, 0x201, 30, 0}, {2, 0, 4, 5, 0x205, 8, 0},    {3, 22, 0, 5, 0x203, 10, 0},
      {3, 25, 0, 5, 0x208, 10, 0}, {3, 27, 0, 5, 0x208, 10, 0},  {3, 26, 0, 5, 0x209, 10, 0},
      {3, 28, 0, 5, 0x209, 10, 0}, {3, 0, 0, 5, 0x203, 10, 0},   {3, 27, 0, 4, 0x203, 10, 0},
      {3, 28, 0, 3, 0x203, 10, 0}, {3, 27, 0, 25, 0x203, 10, 0}, {4, 0, 2, 5, 0x204, 1, 0},
      {5, 0, 2, 5, 0x202, 6, 0},   {12, 0, 2, 5, 0x202, 6, 0},   {6, 0, 4, 5, 0x202, 11, 0},
      {13, 0, 4, 5, 0x202, 11, 0}, {7, 0, 8, 5, 0x202, 20, 4},   {14, 0, 8, 3, 0x202, 20, 4},
      {9, 0, 12, 5, 0x20A, 12, 0}, {16, 0, 23, 5, 0x207, 24, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "logical " << c.logical << "/" << c.subtype << " level " << c.level);
    FieldDesc physical = Desc(0x999, 0x999, 0x999, 0x999);
    // The 3 decimals given here must be ignored: types 7 and 14 get 4, the rest 0.
    FieldDesc logical = Desc(c.logical, c.width, 3, c.subtype);
    ASSERT_EQ(MapFieldDesc(nullptr, 1, &physical, &logical, 0x5555, 0, c.level), 0);
    EXPECT_EQ(physical.type, c.physical);
    EXPECT_EQ(physical.subtype, 0);
    EXPECT_EQ(physical.units1, c.physWidth);
    EXPECT_EQ(physical.units2, c.physDecimals);
    EXPECT_EQ(physical.length, c.physWidth);
    EXPECT_EQ(logical.type, c.logical) << "the logical descriptor is only read";
  }
}

TEST(MapFieldDesc, LogicalToPhysicalRefusals) {
  for (uint16_t type : {8, 10, 11, 15, 0, 17}) {
    FieldDesc physical = Desc(0x999, 0x999);
    FieldDesc logical = Desc(type, 4);
    EXPECT_EQ(MapFieldDesc(nullptr, 1, &physical, &logical, 0, 0, 5), ErrNotSupported) << type;
    EXPECT_EQ(physical.type, 0x999) << "a refused field leaves the physical descriptor";
  }
  // Raw bytes only where the caller allows them (temporary tables).
  FieldDesc physical = Desc(0x999, 0x999);
  FieldDesc logical = Desc(9, 12);
  // Type 9 with width 12 maps to 0x20A in the table above; the sixth argument, 1 here and 0 there,
  // makes the difference.
  EXPECT_EQ(MapFieldDesc(nullptr, 1, &physical, &logical, 0, 1, 5), ErrNotSupported);
  EXPECT_EQ(physical.type, 0x999);
}

}  // namespace
