// A table with a field of every type, opened as a cursor: its properties and field descriptors
// in both translation modes, and every field read from the file and written back through the
// cursor's own field operations.
#include <cstring>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "fields/field_types.h"

namespace cursortest {
namespace {

// What each field is, physically and as the engine's value.
struct FieldShape {
  const char* name;
  uint16_t physical;
  uint8_t width;
  uint8_t decimals;
  uint16_t logical;
  uint16_t subtype;
  uint16_t logicalLength;
  uint16_t logicalUnits1;
};

// Physical widths add up to 97, and the deletion flag in front makes kRecordLength 98; logical
// lengths add up to 69. A character value needs a terminating null, so NAME is 10 wide and 11
// long. A numeric field without decimals is an int16 at width 4, where 9999 is the largest value,
// but a double at width 5, since 99999 would not fit. RATE is 4 wide too, but its one decimal
// makes it a double.
const FieldShape kShapes[] = {
    {"NAME", PhysCharacter, 10, 0, LogText, 0, 11, 10},
    {"QTY", PhysNumeric, 4, 0, LogInt16, 0, 2, 1},
    {"COUNT", PhysNumeric, 5, 0, LogFloat, 0, 8, 5},
    {"RATE", PhysNumeric, 4, 1, LogFloat, 0, 8, 4},
    {"PRICE", PhysFloat, 8, 2, LogFloat, 0, 8, 8},
    {"PAID", PhysLogical, 1, 0, LogBoolean, 0, 2, 1},
    {"DUE", PhysDate, 8, 0, LogDate, 0, 4, 1},
    {"NOTES", PhysMemo, 10, 0, LogBlob, BlobMemo, 0, 1},
    {"PICTURE", PhysOle, 10, 0, LogBlob, BlobOle, 0, 1},
    {"DATA", PhysBinary, 10, 0, LogBlob, BlobBinary, 0, 1},
    {"_VELLOLOCK", PhysLockInfo, 24, 0, LogLockInfo, 0, 23, 24},
    {"RAW", PhysBytes, 3, 0, LogBytes, 0, 3, 3},
};
constexpr int16_t kFields = 12;
// Field numbers start at 1, so field k is described by kShapes[k - 1]; the order here must follow
// that table.
enum : int16_t { kName = 1, kQty, kCount, kRate, kPrice, kPaid, kDue, kNotes, kPicture, kData, kLock, kRaw };
constexpr uint16_t kRecordLength = 98;
constexpr uint16_t kLogicalSize = 69;

bool IsBlob(int16_t k) { return k == kNotes || k == kPicture || k == kData; }

// Field k's place in a physical record.
size_t OffsetOf(int16_t k) {
  // Byte 0 of a record is the deletion flag, so NAME starts at 1, QTY at 1 + 10 = 11 and COUNT at
  // 11 + 4 = 15.
  size_t at = 1;
  for (int16_t i = 1; i < k; ++i) at += kShapes[i - 1].width;
  return at;
}
std::string FieldOf(const std::string& record, int16_t k) { return record.substr(OffsetOf(k), kShapes[k - 1].width); }
// Puts in as many bytes as it takes out, so the record keeps its length and the offsets behind the
// field still hold.
void Blank(std::string& record, int16_t k) {
  record.replace(OffsetOf(k), kShapes[k - 1].width, kShapes[k - 1].width, ' ');
}

// change count 258, 13:45:30, 15 February 1994, user ALICE
const std::string kLockStamp = std::string("\x02\x01\x0D\x2D\x1E\x5E\x02\x0F", 8) + "ALICE           ";

// The field texts lie side by side without separators: after the flag byte come "Smith" with five
// blanks, "  12" for QTY and "12345" for COUNT. NOTES and DATA hold the block numbers 7 and 2,
// which the one-block memo file does not contain; the tests only ask whether these fields are
// blank or copy their ten bytes. PICTURE is blank.
const std::string kValues = std::string(" Smith       1212345 1.5  -12.25T19940215         7          ") +
                            "         2" + kLockStamp + std::string("a\x01z", 3);
const std::string kBlanks(kRecordLength, ' ');
// NAME has leading blanks, QTY is left-aligned, COUNT is all asterisks, RATE lacks its leading
// zero, PRICE has an exponent, PAID is a question mark and DUE names a day that does not exist.
// The rest is blank: 30 bytes for the three BLOB fields, 24 for the lock field and 3 for RAW.
const std::string kOddities =
    std::string("    lead   12  ***** -.5 .15E+04?19940230") + std::string(30, ' ') + std::string(24, ' ') + "   ";

// A level-4 DBT file of one 512-byte block.
Bytes MemoFile() {
  Bytes b(512, 0);
  // The header block is the whole file, so the next free block is number 1; the block length
  // stands at offset 20.
  StoreLe32(b.data(), 1);
  StoreLe16(b.data() + 18, 0x0102);
  StoreLe16(b.data() + 20, 512);
  return b;
}

class FieldValuesTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    // One blank too many or too few in a literal would shift the fields behind it, so both lengths
    // are checked before the texts go into the table.
    ASSERT_EQ(kValues.size(), kRecordLength);
    ASSERT_EQ(kOddities.size(), kRecordLength);
    std::vector<dbf::NewField> fields;
    for (const FieldShape& s : kShapes) fields.push_back({s.name, s.physical, s.width, s.decimals, 0});
    // Three records at table level 5, with no production index announced, so the open looks for no
    // index file.
    WriteTable("ALL.DBF", fields, 3, 0, 5);
    WriteFile("ALL.DBT", MemoFile());
    PutRecord("ALL.DBF", 1, kValues);
    PutRecord("ALL.DBF", 2, kBlanks);
    PutRecord("ALL.DBF", 3, kOddities);
  }
  // Raw bytes belong only to temporary tables.
  TableCursor* OpenAll(uint16_t mode) { return OpenOk("ALL.DBF", kOpenReadWrite, kShareShared, mode, 1); }
  std::string Next(TableCursor* c) {
    // The buffer takes the physical record of 98 bytes in both translation modes; values are
    // translated later, in GetField and PutField. Each call moves the cursor on, so the first one
    // gives record 1.
    std::string record(kRecordLength, '#');
    EXPECT_EQ(c->ops->GetNextRecord(c, 0, reinterpret_cast<uint8_t*>(record.data()), nullptr), 0);
    return record;
  }
  // Field k's value read into a buffer; answers the result, blank flag in *blank.
  Result Get(TableCursor* c, int16_t k, const std::string& record, void* value, uint16_t* blank) {
    *blank = 9;
    // The 9 set before the call is neither answer, so a flag left unset fails the callers' checks
    // against 0 and 1.
    return c->ops->GetField(c, k, reinterpret_cast<const uint8_t*>(record.data()), value, blank);
  }
  Result Put(TableCursor* c, int16_t k, std::string& record, const void* value) {
    return c->ops->PutField(c, k, reinterpret_cast<uint8_t*>(record.data()), value);
  }
};

template <typename T>
T As(const std::vector<uint8_t>& v) {
  // Copying the bytes avoids reading the buffer through a pointer of another type. T must be
  // trivially copyable and no longer than the buffer, which has 64 bytes in the callers.
  T x;
  std::memcpy(&x, v.data(), sizeof x);
  return x;
}

// One open cursor is asked in both modes, so the second half also shows that SetProp changes
// record size, types, lengths and offsets without a reopen.
TEST_F(FieldValuesTest, PropertiesAndDescriptorsOfBothModes) {
  TableCursor* c = OpenAll(kModeLogical);
  ASSERT_NE(c, nullptr);
  alignas(8) CursorProps p;
  ASSERT_EQ(c->ops->GetCursorProps(c, &p), 0);
  EXPECT_STREQ(p.tableName, "ALL");
  EXPECT_STREQ(p.driverType, "VELLO");
  EXPECT_EQ(p.fieldCount, kFields);
  // The record size follows the mode, 69 here and 98 after the switch, while the buffer has to
  // hold the physical record in logical mode too.
  EXPECT_EQ(p.recordSize, kLogicalSize);
  EXPECT_EQ(p.bufferSize, kRecordLength);
  EXPECT_EQ(p.translationMode, kModeLogical);
  EXPECT_EQ(p.tableLevel, 5);
  EXPECT_EQ(p.temporary, 1);
  FieldDesc d[kFields];
  ASSERT_EQ(c->ops->GetFieldDescs(c, d), 0);
  // Logical offsets start at 0 because the deletion flag is not among the values. QTY is at 11 and
  // COUNT at 13; BLOB fields have length 0, so NOTES, PICTURE, DATA and the lock field all stand
  // at 43.
  uint16_t offset = 0;
  for (int16_t k = 1; k <= kFields; ++k) {
    const FieldShape& s = kShapes[k - 1];
    const FieldDesc& f = d[k - 1];
    EXPECT_EQ(f.number, k);
    EXPECT_STREQ(f.name, s.name);
    EXPECT_EQ(f.type, s.logical) << s.name;
    EXPECT_EQ(f.subtype, s.subtype) << s.name;
    EXPECT_EQ(f.length, s.logicalLength) << s.name;
    EXPECT_EQ(f.units1, s.logicalUnits1) << s.name;
    EXPECT_EQ(f.units2, s.decimals) << s.name;
    EXPECT_EQ(f.offset, offset) << s.name;
    offset = static_cast<uint16_t>(offset + s.logicalLength);
  }

  ASSERT_EQ(c->ops->SetProp(c, kPropTranslationMode, kModePhysical, 0), 0);
  ASSERT_EQ(c->ops->GetCursorProps(c, &p), 0);
  EXPECT_EQ(p.recordSize, kRecordLength);
  EXPECT_EQ(p.translationMode, kModePhysical);
  ASSERT_EQ(c->ops->GetFieldDescs(c, d), 0);
  for (int16_t k = 1; k <= kFields; ++k) {
    const FieldShape& s = kShapes[k - 1];
    EXPECT_EQ(d[k - 1].type, s.physical) << s.name;
    EXPECT_EQ(d[k - 1].units1, s.width) << s.name;
    EXPECT_EQ(d[k - 1].units2, s.decimals) << s.name;
    EXPECT_EQ(d[k - 1].length, s.width) << s.name;
    // Physical offsets count the deletion flag, so NAME is at 1 here and at 0 above.
    EXPECT_EQ(d[k - 1].offset, OffsetOf(k)) << s.name;
  }
}

TEST_F(FieldValuesTest, LogicalValuesReadFromTheFileAndWrittenBack) {
  TableCursor* c = OpenAll(kModeLogical);
  ASSERT_NE(c, nullptr);
  const std::string record = Next(c);
  ASSERT_EQ(record, kValues);
  // Entry 0 stays unused so that k is the index. The 0xEE filler keeps a value that was not stored
  // from passing as a zero.
  std::vector<std::vector<uint8_t>> values(kFields + 1, std::vector<uint8_t>(64, 0xEE));
  for (int16_t k = 1; k <= kFields; ++k) {
    uint16_t blank;
    if (IsBlob(k)) {
      // BLOB values travel through the BLOB operations; without a destination the blank test.
      EXPECT_EQ(Get(c, k, record, values[k].data(), &blank), ErrInvalidState) << k;
      EXPECT_EQ(Get(c, k, record, nullptr, &blank), 0) << k;
      EXPECT_EQ(blank, k == kPicture ? 1 : 0) << k;
      continue;
    }
    ASSERT_EQ(Get(c, k, record, values[k].data(), &blank), 0) << k;
    EXPECT_EQ(blank, 0) << k;
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(values[kName].data()), "Smith");
  EXPECT_EQ(As<int16_t>(values[kQty]), 12);
  EXPECT_EQ(As<double>(values[kCount]), 12345.0);
  EXPECT_EQ(As<double>(values[kRate]), 1.5);
  EXPECT_EQ(As<double>(values[kPrice]), -12.25);
  EXPECT_EQ(As<int16_t>(values[kPaid]), 1);
  EXPECT_EQ(As<int32_t>(values[kDue]), EngineEncodeDate(2, 15, 1994));
  const LockInfoValue lock = As<LockInfoValue>(values[kLock]);
  // The unary plus hands EXPECT_EQ a value instead of a reference to the member, which could not
  // be bound if the structure is packed. In the time below, the last argument is in milliseconds,
  // so 30 seconds are 30000.
  EXPECT_EQ(+lock.changeCount, 258);
  EXPECT_EQ(+lock.time, EngineEncodeTime(13, 45, 30000));
  EXPECT_EQ(+lock.date, EngineEncodeDate(2, 15, 1994));
  EXPECT_STREQ(lock.userName, "ALICE");
  EXPECT_EQ(std::string(values[kRaw].begin(), values[kRaw].begin() + 3), std::string("a\x01z", 3));

  // Written back into a new record: the same bytes, except that BLOB fields can only be
  // blanked and the lock field is the locking code's alone.
  std::string copy = kBlanks;
  for (int16_t k = 1; k <= kFields; ++k) {
    if (IsBlob(k) || k == kLock) {
      EXPECT_EQ(Put(c, k, copy, values[k].data()), ErrInvalidState) << k;
      continue;
    }
    EXPECT_EQ(Put(c, k, copy, values[k].data()), 0) << k;
  }
  std::string expected = kValues;
  // The refused fields keep the blanks that copy started with. PICTURE is not listed because
  // kValues has it blank already. Numbers come back right-aligned, as "  12" and "  -12.25".
  for (int16_t k : {kNotes, kData, kLock}) Blank(expected, k);
  EXPECT_EQ(copy, expected);
  // A null value stores each field's blank form.
  copy = kValues;
  for (int16_t k = 1; k <= kFields; ++k) {
    // BLOB fields accept null although they refuse a value. The lock field is left out, so its
    // stamp from kValues must survive.
    if (k == kLock) continue;
    EXPECT_EQ(Put(c, k, copy, nullptr), 0) << k;
  }
  expected = kBlanks;
  expected.replace(OffsetOf(kLock), 24, kLockStamp);
  EXPECT_EQ(copy, expected);
}

TEST_F(FieldValuesTest, BlankAndOddFieldsThroughLogicalValues) {
  TableCursor* c = OpenAll(kModeLogical);
  ASSERT_NE(c, nullptr);
  Next(c);
  const std::string blanks = Next(c);
  uint8_t value[64];
  for (int16_t k = 1; k <= kFields; ++k) {
    uint16_t blank;
    EXPECT_EQ(Get(c, k, blanks, IsBlob(k) ? nullptr : value, &blank), 0) << k;
    EXPECT_EQ(blank, 1) << k;
    // IsFieldBlank takes the address of the field itself, whereas GetField takes the record and
    // finds the field.
    EXPECT_EQ(c->ops->IsFieldBlank(c, k, reinterpret_cast<const uint8_t*>(blanks.data()) + OffsetOf(k), &blank), 0);
    EXPECT_EQ(blank, 1) << k;
  }

  const std::string odd = Next(c);
  ASSERT_EQ(odd, kOddities);
  uint16_t blank;
  char text[11];
  ASSERT_EQ(Get(c, kName, odd, text, &blank), 0);
  EXPECT_STREQ(text, "   lead");  // leading blanks stay
  int16_t qty = 0;
  EXPECT_EQ(Get(c, kQty, odd, &qty, &blank), 0);  // left-aligned digits read as blank
  EXPECT_EQ(blank, 1);
  double number = 7;
  EXPECT_EQ(Get(c, kCount, odd, &number, &blank), 0);  // a value that did not fit
  EXPECT_EQ(blank, 1);
  ASSERT_EQ(Get(c, kRate, odd, &number, &blank), 0);
  EXPECT_EQ(number, -0.5);
  // The text " .15E+04" is 0.15 times 10000, so 1500.
  ASSERT_EQ(Get(c, kPrice, odd, &number, &blank), 0);
  EXPECT_EQ(number, 1500.0);
  // Starting at 9 shows that the 0 comes from the call. A question mark reads as false but not as
  // blank, unlike a space.
  int16_t paid = 9;
  ASSERT_EQ(Get(c, kPaid, odd, &paid, &blank), 0);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(blank, 0);
  int32_t due = 0;
  EXPECT_EQ(Get(c, kDue, odd, &due, &blank), ErrValueDoesNotFit);  // 30 February

  // Values that do not fit their fields.
  std::string record = kBlanks;
  // 12345 fits an int16 but needs five characters where QTY has four. The failed Put still changes
  // the record: it fills the field with asterisks, which read back as blank, as COUNT did above.
  const int16_t tooBig = 12345;
  EXPECT_EQ(Put(c, kQty, record, &tooBig), ErrValueDoesNotFit);
  EXPECT_EQ(FieldOf(record, kQty), "****");
  const double wide = 123456.0;
  EXPECT_EQ(Put(c, kCount, record, &wide), ErrValueDoesNotFit);
  EXPECT_EQ(FieldOf(record, kCount), "*****");
  EXPECT_EQ(Put(c, kRate, record, &wide), ErrValueDoesNotFit);
  EXPECT_EQ(FieldOf(record, kRate), "****");
  const int32_t late = EngineEncodeDate(1, 1, 10000);
  // A valid date goes in first, so blanks afterwards prove that the refused Put wiped it. Year
  // 10000 does not fit four year digits; a date that fails is blanked, not filled with asterisks.
  record.replace(OffsetOf(kDue), 8, "19940215");
  EXPECT_EQ(Put(c, kDue, record, &late), ErrValueDoesNotFit);
  EXPECT_EQ(FieldOf(record, kDue), std::string(8, ' '));
}

TEST_F(FieldValuesTest, PhysicalValuesAreTheFieldBytesBothWays) {
  TableCursor* c = OpenAll(kModePhysical);
  ASSERT_NE(c, nullptr);
  const std::string record = Next(c);
  std::string copy = kBlanks;
  for (int16_t k = 1; k <= kFields; ++k) {
    // Exactly the field's width, since a physical value has no terminator: NAME gives 10 bytes
    // here and 11 as a logical value.
    std::string value(kShapes[k - 1].width, '#');
    uint16_t blank;
    ASSERT_EQ(Get(c, k, record, value.data(), &blank), 0) << k;
    EXPECT_EQ(blank, k == kPicture ? 1 : 0) << k;
    EXPECT_EQ(value, FieldOf(record, k)) << k;
    // BLOB and lock fields take their bytes here, though logical mode refuses them, so the copy
    // matches the whole record without exceptions.
    EXPECT_EQ(Put(c, k, copy, value.data()), 0) << k;
  }
  EXPECT_EQ(copy, kValues);
  const std::string blanks = Next(c);
  for (int16_t k = 1; k <= kFields; ++k) {
    std::string value(kShapes[k - 1].width, '#');
    uint16_t blank;
    EXPECT_EQ(Get(c, k, blanks, value.data(), &blank), 0) << k;
    EXPECT_EQ(blank, 1) << k;
  }
  // The same record as values once the cursor changes its mode.
  ASSERT_EQ(c->ops->SetProp(c, kPropTranslationMode, kModeLogical, 0), 0);
  int16_t qty = 0;
  uint16_t blank;
  // The record was read in physical mode and still serves, because the record buffer is the same
  // in both modes.
  ASSERT_EQ(Get(c, kQty, record, &qty, &blank), 0);
  EXPECT_EQ(qty, 12);
}

}  // namespace
}  // namespace cursortest
