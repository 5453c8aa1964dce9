#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/capabilities.h"
#include "record_bytes.h"

using recbytes::Text;
using recbytes::Word;
using recbytes::Words;
using recbytes::Zero;

namespace {

constexpr uint8_t kFill = 0xCC;
constexpr size_t kGuard = 16;

DriverObject Driver(uint16_t tableLevel = 5) {
  DriverObject d{};
  d.tableLevel = tableLevel;
  return d;
}

// A record buffer of `size` bytes and a guard behind it, all set to a fill byte.
std::vector<uint8_t> Buffer(size_t size) { return std::vector<uint8_t>(size + kGuard, kFill); }

bool GuardIntact(const std::vector<uint8_t>& r, size_t size) {
  for (size_t i = size; i < r.size(); ++i)
    if (r[i] != kFill) return false;
  return true;
}

TEST(DriverTypeDescriptor, HoldsEveryByte) {
  DriverObject d = Driver();
  auto r = Buffer(154);
  ASSERT_EQ(GetDriverType(&d, r.data()), 0);
  EXPECT_EQ(Text(r, 0, 32), "VELLO");
  EXPECT_EQ(Text(r, 32, 32), "Vello driver");
  EXPECT_EQ(Word(r, 64), 1);
  EXPECT_EQ(Word(r, 66), 0);
  EXPECT_EQ(Text(r, 68, 32), "STANDARD");
  EXPECT_EQ(Words(r, 100, 12), (std::vector<uint16_t>{1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}));
  EXPECT_TRUE(Zero(r, 124, 30));
  EXPECT_TRUE(GuardIntact(r, 154));
}

TEST(TableTypeDescriptor, HoldsEachLevelsLimits) {
  struct Case {
    uint16_t type;
    const char* name;
    const char* description;
    uint16_t fieldTypes, maxRecord, maxFields, level;
  };
  const Case cases[] = {
      {1, "Vello5", "Vello/Win", 9, 32767, 1024, 5},
      {2, "Vello4", "VelloIV 2.0", 7, 4000, 255, 4},
      {3, "Vello3", "VelloIII+", 5, 4000, 128, 3},
  };
  DriverObject d = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto r = Buffer(156);
    ASSERT_EQ(GetTableType(&d, c.type, r.data()), 0);
    EXPECT_EQ(Word(r, 0), c.type);
    EXPECT_EQ(Text(r, 2, 32), c.name);
    EXPECT_EQ(Text(r, 34, 32), c.description);
    EXPECT_EQ(Text(r, 66, 32), "HEAP");
    EXPECT_EQ(Words(r, 98, 8), (std::vector<uint16_t>{1, 1, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Word(r, 114), c.fieldTypes);
    EXPECT_EQ(Word(r, 116), c.maxRecord);
    EXPECT_EQ(Word(r, 118), c.maxFields);
    EXPECT_EQ(Word(r, 120), 10);
    EXPECT_EQ(Word(r, 122), c.level);
    EXPECT_TRUE(Zero(r, 124, 32));
    EXPECT_TRUE(GuardIntact(r, 156));
  }
}

TEST(TableTypeDescriptor, RefusesUnknownTypes) {
  DriverObject d = Driver();
  for (uint16_t type : {0, 4, 0xFFFF}) {
    auto r = Buffer(156);
    EXPECT_EQ(GetTableType(&d, type, r.data()), ErrInvalidType) << type;
    EXPECT_TRUE(GuardIntact(r, 0)) << "a refused type leaves the record untouched";
  }
}

struct FieldTypeRow {
  const char* name;
  const char* description;
  uint16_t physical, logical, subtype, maxWidth, maxDecimals, flagA, flagB, minWidth;
};
const FieldTypeRow kFieldRows[] = {
    {"CHARACTER", "Ascii Character String", 0x201, 1, 0, 254, 0, 1, 1, 1},
    {"NUMERIC", "Numeric Ascii", 0x202, 7, 0, 20, 19, 1, 1, 1},
    {"MEMO", "Text Memo/User Blob", 0x203, 3, 22, 10, 0, 0, 1, 10},
    {"LOGICAL", "Boolean", 0x204, 4, 0, 1, 0, 0, 1, 1},
    {"DATE", "Date", 0x205, 2, 0, 8, 0, 1, 1, 8},
    {"FLOAT", "Binary Float", 0x206, 7, 0, 20, 19, 1, 1, 1},
    {"VELLOLOCK", "Vello Lock Info", 0x207, 16, 0, 24, 0, 0, 0, 8},
    {"OLE", "Ole Object", 0x208, 3, 27, 10, 0, 0, 1, 10},
    {"BINARY", "Typed Binary", 0x209, 3, 28, 10, 0, 0, 1, 10},
};

void ExpectFieldType(const std::vector<uint8_t>& r, uint16_t number, const FieldTypeRow& row) {
  EXPECT_EQ(Word(r, 0), number);
  EXPECT_EQ(Text(r, 2, 32), row.name);
  EXPECT_EQ(Text(r, 34, 32), row.description);
  EXPECT_EQ(Word(r, 66), row.physical);
  EXPECT_EQ(Word(r, 68), row.logical);
  EXPECT_EQ(Word(r, 70), row.subtype);
  EXPECT_EQ(Word(r, 72), row.maxWidth);
  EXPECT_EQ(Word(r, 74), row.maxDecimals);
  EXPECT_EQ(Word(r, 76), 1);
  EXPECT_TRUE(Zero(r, 78, 12));
  EXPECT_EQ(Word(r, 90), row.flagA);
  EXPECT_EQ(Word(r, 92), row.flagB);
  EXPECT_EQ(Word(r, 94), row.minWidth);
  EXPECT_EQ(Word(r, 96), 0);
  EXPECT_EQ(Word(r, 98), 1);
  EXPECT_TRUE(Zero(r, 100, 18));
  EXPECT_TRUE(GuardIntact(r, 118));
}

TEST(FieldTypeDescriptor, OffersEveryTypeForTableType1) {
  DriverObject d = Driver();
  for (uint16_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    auto r = Buffer(118);
    ASSERT_EQ(GetFieldType(&d, 1, n, 0x5555, r.data()), 0);
    ExpectFieldType(r, n, kFieldRows[n - 1]);
  }
}

TEST(FieldTypeDescriptor, OffersOnlyTheLevelsTypes) {
  // Table type 2 (level 4) lacks OLE and BINARY; type 3 (level 3) also FLOAT and the lock field.
  DriverObject d = Driver();
  for (uint16_t table = 1; table <= 3; ++table) {
    for (uint16_t n = 0; n <= 10; ++n) {
      SCOPED_TRACE(testing::Message() << "table " << table << " field " << n);
      const bool offered = n >= 1 && (n <= 5 || (n <= 7 && table <= 2) || (n <= 9 && table == 1));
      auto r = Buffer(118);
      const Result rc = GetFieldType(&d, table, n, 0, r.data());
      if (offered) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(Word(r, 0), n);
      } else {
        EXPECT_EQ(rc, ErrInvalidType);
        ExpectFieldType(r, 0, kFieldRows[0]);  // the CHARACTER template, numbered 0
      }
    }
  }
}

TEST(FieldTypeDescriptor, UnknownTableTypeLeavesTheTemplate) {
  DriverObject d = Driver();
  auto r = Buffer(118);
  EXPECT_EQ(GetFieldType(&d, 4, 1, 0, r.data()), ErrInvalidType);
  ExpectFieldType(r, 0, kFieldRows[0]);
}

TEST(FieldTypeDescriptor, MemoOfLevel3IsTextOnly) {
  DriverObject d = Driver();
  auto r = Buffer(118);
  ASSERT_EQ(GetFieldType(&d, 3, 3, 0, r.data()), 0);
  EXPECT_EQ(Text(r, 34, 32), "Text Memo");
  ASSERT_EQ(GetFieldType(&d, 2, 3, 0, r.data()), 0);
  EXPECT_EQ(Text(r, 34, 32), "Text Memo/User Blob");
}

TEST(FieldTypeDescriptor, NumericLimitsFollowTheDriversLevel) {
  // The driver object's level decides, whatever table type is asked for; FLOAT keeps its limits.
  for (uint16_t driverLevel : {3, 4, 5}) {
    DriverObject d = Driver(driverLevel);
    for (uint16_t table = 1; table <= 3; ++table) {
      SCOPED_TRACE(testing::Message() << "driver level " << driverLevel << " table " << table);
      auto r = Buffer(118);
      ASSERT_EQ(GetFieldType(&d, table, 2, 0, r.data()), 0);
      EXPECT_EQ(Word(r, 72), driverLevel == 3 ? 19 : 20);
      EXPECT_EQ(Word(r, 74), driverLevel == 3 ? 18 : 19);
    }
    auto f = Buffer(118);
    ASSERT_EQ(GetFieldType(&d, 1, 6, 0, f.data()), 0);
    EXPECT_EQ(Word(f, 72), 20);
    EXPECT_EQ(Word(f, 74), 19);
  }
}

TEST(IndexTypeDescriptor, HoldsBothTypes) {
  DriverObject d = Driver();
  auto r = Buffer(148);
  ASSERT_EQ(GetIndexType(&d, 1, r.data()), 0);
  EXPECT_EQ(Word(r, 0), 1);
  EXPECT_EQ(Text(r, 2, 32), "NDX");
  EXPECT_EQ(Text(r, 34, 32), "Simple Non maintained index");
  EXPECT_EQ(Text(r, 66, 32), "BTREE");
  EXPECT_EQ(Words(r, 98, 8), (std::vector<uint16_t>{0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(Zero(r, 114, 34));
  EXPECT_TRUE(GuardIntact(r, 148));

  r = Buffer(148);
  ASSERT_EQ(GetIndexType(&d, 2, r.data()), 0);
  EXPECT_EQ(Word(r, 0), 2);
  EXPECT_EQ(Text(r, 2, 32), "MDXTAG");
  EXPECT_EQ(Text(r, 34, 32), "Group index - Can be Maintained");
  EXPECT_EQ(Text(r, 66, 32), "BTREE");
  EXPECT_EQ(Words(r, 98, 8), (std::vector<uint16_t>{0, 0, 1, 1, 0, 1, 1, 1}));
  EXPECT_TRUE(Zero(r, 114, 34));
  EXPECT_TRUE(GuardIntact(r, 148));

  for (uint16_t type : {0, 3}) EXPECT_EQ(GetIndexType(&d, type, r.data()), ErrInvalidType) << type;
}

TEST(DriverRecord, HoldsTheFixedWords) {
  DriverObject d = Driver();
  auto r = Buffer(42);
  ASSERT_EQ(GetDriverRecord(&d, r.data()), 0);
  EXPECT_EQ(Words(r, 0, 21),
            (std::vector<uint16_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(GuardIntact(r, 42));
}

TEST(NullRecord, IsRefused) {
  DriverObject d = Driver();
  EXPECT_EQ(GetDriverType(&d, nullptr), ErrInvalidParameter);
  EXPECT_EQ(GetTableType(&d, 1, nullptr), ErrInvalidParameter);
  EXPECT_EQ(GetFieldType(&d, 1, 1, 0, nullptr), ErrInvalidParameter);
  EXPECT_EQ(GetIndexType(&d, 1, nullptr), ErrInvalidParameter);
  EXPECT_EQ(GetDriverRecord(&d, nullptr), ErrInvalidParameter);
}

TEST(DriverProperty, AnswersWithLengthsAndBufferSizes) {
  struct Case {
    uint32_t property;
    uint16_t size;
    bool nullBuffer;
    Result rc;
    uint16_t length;
    std::vector<uint8_t> bytes;  // what the buffer holds afterwards (its first bytes)
  };
  const std::vector<uint8_t> untouched = {kFill, kFill, kFill, kFill, kFill, kFill, kFill};
  const Case cases[] = {
      {0x00030000, 2, false, 0, 2, {2, 0, kFill}},
      {0x00030000, 1, false, ErrBufferTooSmall, 2, untouched},
      {0x00030000, 0, false, ErrBufferTooSmall, 2, untouched},
      {0x00030000, 2, true, 0, 2, {}},
      {0x00030003, 64, false, 0, 2, {1, 0, kFill}},
      {0x00030002, 6, false, 0, 6, {'V', 'E', 'L', 'L', 'O', 0, kFill}},
      {0x00030002, 5, false, ErrBufferTooSmall, 6, untouched},
      {0x00030002, 1, false, ErrBufferTooSmall, 2, untouched},
      {0x00030002, 6, true, 0, 6, {}},
      {0x00030001, 64, false, ErrNotSupported, 2, untouched},
      {0x00020000, 64, false, ErrNotSupported, 2, untouched},
      {0x00030000, 0, true, ErrBufferTooSmall, 2, {}},
  };
  DriverObject d = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.property << std::dec << " size " << c.size
                                    << (c.nullBuffer ? " null" : ""));
    std::vector<uint8_t> buf(64, kFill);
    uint16_t length = 0xEEEE;
    EXPECT_EQ(GetDriverProperty(&d, c.property, c.nullBuffer ? nullptr : buf.data(), c.size, &length), c.rc);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + c.bytes.size()), c.bytes);
  }
  EXPECT_EQ(GetDriverProperty(&d, 0x00030002, nullptr, 6, nullptr), 0) << "the length pointer is optional";
}

}  // namespace
