/*
 * Checks the records and properties with which the driver describes itself, its table types, field
 * types and index types, against values written out by hand. A test typically lets one query fill
 * a buffer preset to a fill byte, copies the record out through its layout and compares it field
 * by field. The fill byte and the guard behind the record expose bytes that were left unset or
 * written too far. The tests share no state; each makes its own driver object, whose table level
 * matters for the limits of NUMERIC.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frame/capabilities.h"

namespace {

// Not zero, so a byte that should have been cleared but was never written is told apart from a
// real zero.
constexpr uint8_t kFill = 0xCC;
constexpr size_t kGuard = 16;

// Only the table level is set; everything else in the object is zero.
DriverObject Driver(uint16_t tableLevel = 5) {
  DriverObject d{};
  d.tableLevel = tableLevel;
  return d;
}

// A record buffer of `size` bytes and a guard behind it, all set to a fill byte.
std::vector<uint8_t> Buffer(size_t size) { return std::vector<uint8_t>(size + kGuard, kFill); }

// Checks from `size` to the end of the buffer. With size 0 it covers the record as well, which
// proves that a refused call wrote nothing.
bool GuardIntact(const std::vector<uint8_t>& r, size_t size) {
  for (size_t i = size; i < r.size(); ++i)
    if (r[i] != kFill) return false;
  return true;
}

// The record a slot filled, read back through its layout.
template <typename Record>
Record As(const std::vector<uint8_t>& r) {
  Record record;
  // Copying gives a properly aligned Record instead of reading one in place from a byte vector.
  // The buffer must hold at least sizeof(Record) bytes.
  std::memcpy(&record, r.data(), sizeof record);
  return record;
}

// The text of a NUL-terminated, zero-padded field; "<unpadded>" when a byte after the NUL is
// not zero or the field has no NUL.
template <size_t N>
std::string Text(const char (&field)[N]) {
  // A four-byte field holding 'A', 'B', 0, 0xCC gives "<unpadded>", because the last byte kept its
  // fill. Such a result can't equal an expected name, so the comparison fails and shows the
  // reason.
  std::string s;
  size_t i = 0;
  for (; i < N && field[i]; ++i) s += field[i];
  // The loop ran to the end without meeting a NUL, so reading the field as a C string would run
  // past it.
  if (i == N) return "<unpadded>";
  for (; i < N; ++i)
    if (field[i]) return "<unpadded>";
  return s;
}

template <size_t N>
bool Zero(const uint8_t (&bytes)[N]) {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

// A vector can be compared with a list of expected values as a whole and is printed in full when
// it differs.
template <size_t N>
std::vector<uint16_t> Words(const uint16_t (&words)[N]) {
  return std::vector<uint16_t>(words, words + N);
}

TEST(DriverTypeDescriptor, HoldsEveryByte) {
  DriverObject d = Driver();
  auto r = Buffer(sizeof(DriverTypeDesc));
  ASSERT_EQ(GetDriverType(&d, r.data()), 0);
  const auto t = As<DriverTypeDesc>(r);
  EXPECT_EQ(Text(t.typeName), "VELLO");
  EXPECT_EQ(Text(t.description), "Vello driver");
  EXPECT_EQ(t.engineWord64, 1);
  EXPECT_EQ(t.engineWord66, 0);
  EXPECT_EQ(Text(t.databaseType), "STANDARD");
  // All twelve words are compared in order, so a value that has slipped to a neighbouring word is
  // caught too.
  EXPECT_EQ(Words(t.engineWords), (std::vector<uint16_t>{1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0}));
  EXPECT_TRUE(Zero(t.zero));
  EXPECT_TRUE(GuardIntact(r, sizeof(DriverTypeDesc)));
}

TEST(TableTypeDescriptor, HoldsEachLevelsLimits) {
  struct Case {
    uint16_t type;
    const char* name;
    const char* description;
    uint16_t fieldTypes, maxRecord, maxFields, level;
  };
  // Type numbers and levels run in opposite directions: type 1 is level 5, type 2 level 4 and type
  // 3 level 3.
  const Case cases[] = {
      {1, "Vello5", "Vello/Win", 9, 32767, 1024, 5},
      {2, "Vello4", "VelloIV 2.0", 7, 4000, 255, 4},
      {3, "Vello3", "VelloIII+", 5, 4000, 128, 3},
  };
  // One level 5 driver serves all three cases, so the level in each record has to come from the
  // requested type and not from the driver object.
  DriverObject d = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto r = Buffer(sizeof(TableTypeDesc));
    ASSERT_EQ(GetTableType(&d, c.type, r.data()), 0);
    const auto t = As<TableTypeDesc>(r);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(Text(t.name), c.name);
    EXPECT_EQ(Text(t.description), c.description);
    EXPECT_EQ(Text(t.storage), "HEAP");
    EXPECT_EQ(Words(t.engineWords), (std::vector<uint16_t>{1, 1, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(t.fieldTypeCount, c.fieldTypes);
    EXPECT_EQ(t.maxRecordLength, c.maxRecord);
    EXPECT_EQ(t.maxFields, c.maxFields);
    EXPECT_EQ(t.maxFieldNameLength, 10);
    EXPECT_EQ(t.tableLevel, c.level);
    EXPECT_TRUE(Zero(t.zero));
    EXPECT_TRUE(GuardIntact(r, sizeof(TableTypeDesc)));
  }
}

TEST(TableTypeDescriptor, RefusesUnknownTypes) {
  DriverObject d = Driver();
  // 0 and 4 are the nearest values outside the valid range 1 to 3, and 0xFFFF is the largest the
  // parameter can hold.
  for (uint16_t type : {0, 4, 0xFFFF}) {
    auto r = Buffer(sizeof(TableTypeDesc));
    EXPECT_EQ(GetTableType(&d, type, r.data()), ErrInvalidType) << type;
    EXPECT_TRUE(GuardIntact(r, 0)) << "a refused type leaves the record untouched";
  }
}

// The nine field types as the engine is to see them, written out apart from the driver's table.
struct FieldTypeRow {
  const char* name;
  const char* description;
  uint16_t physical, logical, subtype, maxWidth, maxDecimals, flagA, flagB, minWidth;
};
// The order matters: field type n is described by row n - 1, and row 0, CHARACTER, is also the
// template expected after a refused request.
const FieldTypeRow kFieldRows[] = {
    {"CHARACTER", "Ascii Character String", PhysCharacter, LogText, 0, 254, 0, 1, 1, 1},
    {"NUMERIC", "Numeric Ascii", PhysNumeric, LogFloat, 0, 20, 19, 1, 1, 1},
    {"MEMO", "Text Memo/User Blob", PhysMemo, LogBlob, BlobMemo, 10, 0, 0, 1, 10},
    {"LOGICAL", "Boolean", PhysLogical, LogBoolean, 0, 1, 0, 0, 1, 1},
    {"DATE", "Date", PhysDate, LogDate, 0, 8, 0, 1, 1, 8},
    {"FLOAT", "Binary Float", PhysFloat, LogFloat, 0, 20, 19, 1, 1, 1},
    {"VELLOLOCK", "Vello Lock Info", PhysLockInfo, LogLockInfo, 0, 24, 0, 0, 0, 8},
    {"OLE", "Ole Object", PhysOle, LogBlob, BlobOle, 10, 0, 0, 1, 10},
    {"BINARY", "Typed Binary", PhysBinary, LogBlob, BlobBinary, 10, 0, 0, 1, 10},
};

// The number is passed apart from the row because a refused request leaves the CHARACTER row under
// number 0, while a valid one carries its own number.
void ExpectFieldType(const std::vector<uint8_t>& r, uint16_t number, const FieldTypeRow& row) {
  const auto t = As<FieldTypeDesc>(r);
  EXPECT_EQ(t.number, number);
  EXPECT_EQ(Text(t.name), row.name);
  EXPECT_EQ(Text(t.description), row.description);
  EXPECT_EQ(t.physicalType, row.physical);
  EXPECT_EQ(t.logicalType, row.logical);
  EXPECT_EQ(t.logicalSubtype, row.subtype);
  EXPECT_EQ(t.maxWidth, row.maxWidth);
  EXPECT_EQ(t.maxDecimals, row.maxDecimals);
  EXPECT_EQ(t.engineWord76, 1);
  EXPECT_TRUE(Zero(t.zero78));
  EXPECT_EQ(t.flagA, row.flagA);
  EXPECT_EQ(t.flagB, row.flagB);
  EXPECT_EQ(t.minWidth, row.minWidth);
  EXPECT_EQ(t.engineWord96, 0);
  EXPECT_EQ(t.engineWord98, 1);
  EXPECT_TRUE(Zero(t.zero100));
  EXPECT_TRUE(GuardIntact(r, sizeof(FieldTypeDesc)));
}

TEST(FieldTypeDescriptor, OffersEveryTypeForTableType1) {
  DriverObject d = Driver();
  for (uint16_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    auto r = Buffer(sizeof(FieldTypeDesc));
    // 0x5555 is passed for the fourth argument where the other tests pass 0. The record has to
    // come out the same, so the argument must not affect it.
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
      // Types 1 to 5 exist for every table type, 6 and 7 for table types 1 and 2, and 8 and 9 for
      // table type 1 alone. Field 7 of table 2 is therefore offered and field 8 is not; 0 and 10
      // lie outside for all three.
      const bool offered = n >= 1 && (n <= 5 || (n <= 7 && table <= 2) || (n <= 9 && table == 1));
      auto r = Buffer(sizeof(FieldTypeDesc));
      const Result rc = GetFieldType(&d, table, n, 0, r.data());
      if (offered) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(As<FieldTypeDesc>(r).number, n);
      } else {
        EXPECT_EQ(rc, ErrInvalidType);
        // Unlike GetTableType, this query writes the record before it refuses.
        ExpectFieldType(r, 0, kFieldRows[0]);  // the CHARACTER template, numbered 0
      }
    }
  }
}

TEST(FieldTypeDescriptor, UnknownTableTypeLeavesTheTemplate) {
  DriverObject d = Driver();
  auto r = Buffer(sizeof(FieldTypeDesc));
  // Field type 1 is valid in itself, so the refusal comes from table type 4 alone.
  EXPECT_EQ(GetFieldType(&d, 4, 1, 0, r.data()), ErrInvalidType);
  ExpectFieldType(r, 0, kFieldRows[0]);
}

TEST(FieldTypeDescriptor, MemoOfLevel3IsTextOnly) {
  DriverObject d = Driver();
  auto r = Buffer(sizeof(FieldTypeDesc));
  // Field type 3 is the memo. Its description depends on the table type asked for, since the
  // driver object stays at level 5 for both calls.
  ASSERT_EQ(GetFieldType(&d, 3, 3, 0, r.data()), 0);
  EXPECT_EQ(Text(As<FieldTypeDesc>(r).description), "Text Memo");
  ASSERT_EQ(GetFieldType(&d, 2, 3, 0, r.data()), 0);
  EXPECT_EQ(Text(As<FieldTypeDesc>(r).description), "Text Memo/User Blob");
}

TEST(FieldTypeDescriptor, NumericLimitsFollowTheDriversLevel) {
  // The driver object's level decides, whatever table type is asked for; FLOAT keeps its limits.
  for (uint16_t driverLevel : {3, 4, 5}) {
    DriverObject d = Driver(driverLevel);
    for (uint16_t table = 1; table <= 3; ++table) {
      SCOPED_TRACE(testing::Message() << "driver level " << driverLevel << " table " << table);
      auto r = Buffer(sizeof(FieldTypeDesc));
      ASSERT_EQ(GetFieldType(&d, table, 2, 0, r.data()), 0);
      // Level 3 gives a width of 19 with 18 decimals, levels 4 and 5 give 20 with 19. The inner
      // loop shows that the table type doesn't change this.
      EXPECT_EQ(As<FieldTypeDesc>(r).maxWidth, driverLevel == 3 ? 19 : 20);
      EXPECT_EQ(As<FieldTypeDesc>(r).maxDecimals, driverLevel == 3 ? 18 : 19);
    }
    auto f = Buffer(sizeof(FieldTypeDesc));
    // FLOAT is asked for through table type 1 because table type 3 doesn't offer it.
    ASSERT_EQ(GetFieldType(&d, 1, 6, 0, f.data()), 0);
    EXPECT_EQ(As<FieldTypeDesc>(f).maxWidth, 20);
    EXPECT_EQ(As<FieldTypeDesc>(f).maxDecimals, 19);
  }
}

TEST(IndexTypeDescriptor, HoldsBothTypes) {
  struct Case {
    uint16_t type;
    const char* name;
    const char* description;
    std::vector<uint16_t> engineWords;
  };
  // The two types differ in the words at index 3, 5 and 6, which are 0 for NDX and 1 for MDXTAG.
  const Case cases[] = {
      {1, "NDX", "Simple Non maintained index", {0, 0, 1, 0, 0, 0, 0, 1}},
      {2, "MDXTAG", "Group index - Can be Maintained", {0, 0, 1, 1, 0, 1, 1, 1}},
  };
  DriverObject d = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto r = Buffer(sizeof(IndexTypeDesc));
    ASSERT_EQ(GetIndexType(&d, c.type, r.data()), 0);
    const auto t = As<IndexTypeDesc>(r);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(Text(t.name), c.name);
    EXPECT_EQ(Text(t.description), c.description);
    EXPECT_EQ(Text(t.method), "BTREE");
    EXPECT_EQ(Words(t.engineWords), c.engineWords);
    EXPECT_TRUE(Zero(t.zero));
    EXPECT_TRUE(GuardIntact(r, sizeof(IndexTypeDesc)));
  }
  auto r = Buffer(sizeof(IndexTypeDesc));
  for (uint16_t type : {0, 3}) EXPECT_EQ(GetIndexType(&d, type, r.data()), ErrInvalidType) << type;
}

TEST(DriverRecord, HoldsTheFixedWords) {
  DriverObject d = Driver();
  auto r = Buffer(sizeof(DriverFixedRecord));
  ASSERT_EQ(GetDriverRecord(&d, r.data()), 0);
  // Of the 21 words, those at index 0, 8, 9 and 11 are 1 and the rest 0.
  EXPECT_EQ(Words(As<DriverFixedRecord>(r).words),
            (std::vector<uint16_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(GuardIntact(r, sizeof(DriverFixedRecord)));
}

TEST(NullRecord, IsRefused) {
  // The driver and the type numbers are valid in every call, so the null record is the only
  // possible reason for the refusal.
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
    // Left empty for a null buffer, where there is nothing to compare. A closing kFill in a list
    // shows that nothing was written behind the value.
    std::vector<uint8_t> bytes;  // what the buffer holds afterwards (its first bytes)
  };
  const std::vector<uint8_t> untouched = {kFill, kFill, kFill, kFill, kFill, kFill, kFill};
  // The size is checked in two steps. Below 2 every property here is refused with a length of 2;
  // after that the real length counts, so "VELLO" with its NUL needs 6, and a size of 5 is refused
  // with 6 as the answer. A null buffer with a sufficient size succeeds and just returns the
  // length, but the size check still applies to it. Unknown properties also report 2.
  const Case cases[] = {
      {kPropertyFixedWord, 2, false, 0, 2, {2, 0, kFill}},
      {kPropertyFixedWord, 1, false, ErrBufferTooSmall, 2, untouched},
      {kPropertyFixedWord, 0, false, ErrBufferTooSmall, 2, untouched},
      {kPropertyFixedWord, 2, true, 0, 2, {}},
      {kPropertyDriverTypeWord, 64, false, 0, 2, {1, 0, kFill}},
      {kPropertyTypeName, 6, false, 0, 6, {'V', 'E', 'L', 'L', 'O', 0, kFill}},
      {kPropertyTypeName, 5, false, ErrBufferTooSmall, 6, untouched},
      {kPropertyTypeName, 1, false, ErrBufferTooSmall, 2, untouched},
      {kPropertyTypeName, 6, true, 0, 6, {}},
      {0x00030001, 64, false, ErrNotSupported, 2, untouched},
      {0x00020000, 64, false, ErrNotSupported, 2, untouched},
      {kPropertyFixedWord, 0, true, ErrBufferTooSmall, 2, {}},
  };
  DriverObject d = Driver();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.property << std::dec << " size " << c.size
                                    << (c.nullBuffer ? " null" : ""));
    // The real buffer is always 64 bytes, whatever size the call is told, so an overrun lands in
    // memory the test can inspect.
    std::vector<uint8_t> buf(64, kFill);
    // A value no case expects, which shows that the length is written on failure as well.
    uint16_t length = 0xEEEE;
    EXPECT_EQ(GetDriverProperty(&d, c.property, c.nullBuffer ? nullptr : buf.data(), c.size, &length), c.rc);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + c.bytes.size()), c.bytes);
  }
  EXPECT_EQ(GetDriverProperty(&d, kPropertyTypeName, nullptr, 6, nullptr), 0) << "the length pointer is optional";
}

}  // namespace
