// The cursor-properties record, the field descriptors the engine sees, the field origin, the
// small queries and MakePermanent.
#include "abi/cursor_props.h"

#include <cstring>

#include "abi/byte_order.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "expr/compiler.h"
#include "fields/field_types.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest {
namespace {

// Writes the table but leaves the opening to each test, because the open mode, share mode,
// translation mode and temporary mark are what many of them examine.
class CursorPropsTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("KNOWN.DBF", KnownFields(), 2);
  }
  // Asks the engine for the name of the open table's language driver, so that no test depends on
  // which driver the session uses. Before c_ is set it asks for driver 0.
  std::string DriverName() {
    char name[64] = {};
    EngineLdGetName(c_ ? c_->file->languageDriver : 0, name);
    return name;
  }
  TableCursor* c_ = nullptr;
};

TEST_F(CursorPropsTest, RecordByteByByte) {
  c_ = OpenOk("KNOWN.DBF", kOpenReadOnly, kShareShared, kModeLogical);
  ASSERT_NE(c_, nullptr);
  // Zeroed first, so each member not assigned below, and the tail of each text after its NUL, is
  // expected to be zero.
  CursorProps expected{};
  std::strcpy(expected.tableName, "KNOWN");
  // The path length leaves out the closing NUL.
  expected.pathLength = static_cast<uint16_t>(std::strlen(c_->file->path));
  std::strcpy(expected.driverType, "VELLO");
  expected.fieldCount = 4;
  // NAME takes 11 bytes (10 and a NUL), AMOUNT 8 as a double, FLAG 2 and DAY 4, together 25. The
  // buffer size below is that of the physical record, 28.
  expected.recordSize = 11 + 8 + 2 + 4;  // the logical record in mode 2
  expected.bufferSize = 28;
  expected.openMode = kOpenReadOnly;
  // This is 1 although the test never sets kPropSoftDelete; that setting shows up in
  // includeDeleted, as the next test checks.
  expected.softDelete = 1;
  expected.translationMode = kModeLogical;
  expected.accessRights = 31;
  expected.tableRights = 15;
  expected.tableLevel = 3;
  ASSERT_FALSE(DriverName().empty());
  std::strcpy(expected.languageDriver, DriverName().c_str());
  // Filled with 0xEE so that a byte GetCursorProps leaves unwritten shows up as a difference from
  // the zeroed expectation.
  Bytes record(sizeof(CursorProps), 0xEE);
  ASSERT_EQ(c_->ops->GetCursorProps(c_, reinterpret_cast<CursorProps*>(record.data())), 0);
  const auto* want = reinterpret_cast<const uint8_t*>(&expected);
  for (size_t i = 0; i < record.size(); ++i) EXPECT_EQ(record[i], want[i]) << "byte " << i;
}

TEST_F(CursorPropsTest, RecordFollowsTheCursorsSettings) {
  c_ = OpenOk("KNOWN.DBF", kOpenReadWrite, kShareExclusive, kModePhysical, 1);
  ASSERT_NE(c_, nullptr);
  ASSERT_EQ(c_->ops->SetProp(c_, kPropSoftDelete, 1, 0), 0);
  FieldDesc map[2] = {};
  std::strcpy(map[0].name, "DAY");
  map[0].type = 1;
  std::strcpy(map[1].name, "AMOUNT");
  map[1].type = 1;
  // From here on the cursor presents two fields, DAY and AMOUNT, in that order.
  ASSERT_EQ(c_->ops->SetFieldMap(c_, 2, map), 0);
  alignas(8) CursorProps p;  // its words lie at even offsets
  ASSERT_EQ(c_->ops->GetCursorProps(c_, &p), 0);
  EXPECT_EQ(p.fieldCount, 2);
  EXPECT_EQ(p.recordSize, 28);  // the physical record in mode 0
  // The buffer follows the map: delete flag 1, DAY 8 and AMOUNT 8 make 17, while the record size
  // above stays that of the whole physical record.
  EXPECT_EQ(p.bufferSize, 1 + 8 + 8);
  EXPECT_EQ(p.openMode, 0);
  EXPECT_EQ(p.shareMode, 1);
  EXPECT_EQ(p.includeDeleted, 1);
  EXPECT_EQ(p.translationMode, 0);
  EXPECT_EQ(p.fieldMapSet, 1);
  EXPECT_EQ(p.temporary, 1);
  EXPECT_EQ(p.isProtected, 0);
  EXPECT_EQ(c_->ops->GetCursorProps(c_, nullptr), ErrInvalidParameter);
}

TEST_F(CursorPropsTest, FieldDescsByModeAndMap) {
  c_ = OpenOk("KNOWN.DBF");
  ASSERT_NE(c_, nullptr);
  FieldDesc d[4];
  ASSERT_EQ(c_->ops->GetFieldDescs(c_, d), 0);
  // Without a map the caller gets an exact copy of the file's descriptors, native in physical mode
  // and logical in logical mode.
  EXPECT_EQ(std::memcmp(d, c_->file->nativeDescs, sizeof d), 0);
  ASSERT_EQ(c_->ops->SetProp(c_, kPropTranslationMode, kModeLogical, 0), 0);
  ASSERT_EQ(c_->ops->GetFieldDescs(c_, d), 0);
  EXPECT_EQ(std::memcmp(d, c_->file->logicalDescs, sizeof d), 0);

  // Three entries: two name table fields with type 1, in another order than the table's, and one
  // has type 0 and brings its own length of 5.
  FieldDesc map[3] = {};
  std::strcpy(map[0].name, "FLAG");
  map[0].type = 1;
  std::strcpy(map[1].name, "EXTRA");  // names no table field
  map[1].type = 0;
  map[1].length = 5;
  std::strcpy(map[2].name, "NAME");
  map[2].type = 1;
  ASSERT_EQ(c_->ops->SetFieldMap(c_, 3, map), 0);
  ASSERT_EQ(c_->ops->GetFieldDescs(c_, d), 0);
  // Logical descriptors of the named fields, at running offsets from 1.
  EXPECT_STREQ(d[0].name, "FLAG");
  // FLAG is the third field of the table, hence index 2 in the file's descriptors.
  EXPECT_EQ(d[0].type, c_->file->logicalDescs[2].type);
  EXPECT_EQ(d[0].offset, 1);
  // Field number 0 marks an entry that stands for no field of the table.
  EXPECT_EQ(d[1].number, 0);
  EXPECT_STREQ(d[1].name, "EXTRA");
  // The offsets are derived from the length returned for FLAG, since the logical length can differ
  // from the one byte in the file.
  EXPECT_EQ(d[1].offset, 1 + d[0].length);
  EXPECT_STREQ(d[2].name, "NAME");
  EXPECT_EQ(d[2].type, c_->file->logicalDescs[0].type);
  EXPECT_EQ(d[2].offset, 1 + d[0].length + 5);

  ASSERT_EQ(c_->ops->SetProp(c_, kPropTranslationMode, kModePhysical, 0), 0);
  ASSERT_EQ(c_->ops->GetFieldDescs(c_, d), 0);
  EXPECT_EQ(d[0].type, c_->file->nativeDescs[2].type);
  // In physical lengths: delete flag 1, FLAG 1 and EXTRA 5 put NAME at offset 7.
  EXPECT_EQ(d[2].offset, 7);  // the map's own offsets
  EXPECT_EQ(c_->ops->GetFieldDescs(c_, nullptr), ErrInvalidParameter);
}

TEST_F(CursorPropsTest, FieldDescsShowTheFieldRightsOfAProtectedTable) {
  c_ = OpenOk("KNOWN.DBF");
  ASSERT_NE(c_, nullptr);
  RightsBlock rights{1, 1, 1, 1};
  // The cursor only points to the block, which is local to this test, so the pointer must be
  // cleared before the test returns and the fixture closes the cursor.
  c_->translation.rights = &rights;
  FieldDesc* physical = c_->file->nativeDescs;
  // The rights are set on the native descriptors but read back in logical mode, so GetFieldDescs
  // has to carry them over to the logical ones.
  physical[1].rights = kFieldRightReadOnly;
  physical[3].rights = kFieldRightNone;
  FieldDesc d[4];
  ASSERT_EQ(c_->ops->SetProp(c_, kPropTranslationMode, kModeLogical, 0), 0);
  ASSERT_EQ(c_->ops->GetFieldDescs(c_, d), 0);
  // NAME was given no rights value of its own and is reported with full rights.
  EXPECT_EQ(d[0].rights, kFieldRightFull);
  EXPECT_EQ(d[1].rights, kFieldRightReadOnly);
  EXPECT_EQ(d[3].rights, kFieldRightNone);
  // The descriptors belong to the file object and not to this cursor, so the changed rights are
  // taken back as well.
  physical[1].rights = physical[3].rights = 0;
  c_->translation.rights = nullptr;
}

TEST_F(CursorPropsTest, FieldOrigin) {
  c_ = OpenOk("KNOWN.DBF");
  ASSERT_NE(c_, nullptr);
  alignas(8) FieldOrigin o;
  // Together with the uninitialized second record below, this makes the whole-record comparison
  // meaningful: the two agree dependably only if GetFieldOrigin writes each byte, including those
  // after the ends of the texts.
  std::memset(&o, 0xEE, sizeof o);
  ASSERT_EQ(c_->ops->GetFieldOrigin(c_, 2, &o), 0);
  EXPECT_STREQ(o.fieldName, "AMOUNT");
  EXPECT_STREQ(o.tableName, "KNOWN");
  EXPECT_STREQ(o.driverType, "VELLO");
  EXPECT_EQ(o.languageDriver, DriverName());
  EXPECT_EQ(o.isBlob, 0);
  FieldOrigin negative;
  // Without a map, -2 and 2 name the same table field.
  ASSERT_EQ(c_->ops->GetFieldOrigin(c_, -2, &negative), 0);
  EXPECT_EQ(std::memcmp(&o, &negative, sizeof o), 0);
  // Zero, one past the last field in either direction, and INT16_MIN, whose positive counterpart
  // does not fit in 16 bits, so negating it cannot be relied on to give a usable number.
  for (int16_t bad : {0, 5, -5, INT16_MIN}) EXPECT_EQ(c_->ops->GetFieldOrigin(c_, bad, &o), ErrInvalidParameter) << bad;
  EXPECT_EQ(c_->ops->GetFieldOrigin(c_, 1, nullptr), ErrInvalidParameter);
  // With a map, a positive number counts in the map; a negative one names the table field.
  FieldDesc map[1] = {};
  std::strcpy(map[0].name, "DAY");
  map[0].type = 1;
  ASSERT_EQ(c_->ops->SetFieldMap(c_, 1, map), 0);
  ASSERT_EQ(c_->ops->GetFieldOrigin(c_, 1, &o), 0);
  EXPECT_STREQ(o.fieldName, "DAY");
  ASSERT_EQ(c_->ops->GetFieldOrigin(c_, -1, &o), 0);
  EXPECT_STREQ(o.fieldName, "NAME");
  // The map has one entry, so 2 is out of range although the table itself has four fields.
  EXPECT_EQ(c_->ops->GetFieldOrigin(c_, 2, &o), ErrInvalidParameter);
}

TEST_F(CursorPropsTest, SmallQueries) {
  c_ = OpenOk("KNOWN.DBF");
  TableCursor* second = OpenOk("KNOWN.DBF");
  ASSERT_NE(second, nullptr);
  char name[128] = {};
  ASSERT_EQ(c_->ops->GetTableName(c_, name), 0);
  EXPECT_STREQ(name, "KNOWN");
  uint16_t value = 0;
  ASSERT_EQ(c_->ops->GetRecordSize(c_, &value), 0);
  EXPECT_EQ(value, 28);
  ASSERT_EQ(c_->ops->GetShareCount(c_, &value), 0);
  // Both cursors count, since they share one file.
  EXPECT_EQ(value, 2);
  EXPECT_EQ(c_->ops->GetSoftDelete(c_), 0);
  c_->ops->SetProp(c_, kPropSoftDelete, 1, 0);
  EXPECT_EQ(c_->ops->GetSoftDelete(c_), 1);
  uint32_t handle = 0;
  ASSERT_EQ(c_->ops->GetEngineCursorHandle(c_, &handle), 0);
  EXPECT_EQ(handle, c_->engineHandle);
  ASSERT_EQ(c_->ops->GetLanguageDriver(c_, &handle), 0);
  EXPECT_EQ(handle, c_->file->languageDriver);
  uintptr_t owner = 0;
  ASSERT_EQ(c_->ops->GetOwner(c_, &owner), 0);
  EXPECT_EQ(owner, 0x51u);
  ASSERT_EQ(c_->ops->SetOwner(c_, 0x1234), 0);
  ASSERT_EQ(c_->ops->GetOwner(c_, &owner), 0);
  EXPECT_EQ(owner, 0x1234u);
  FieldDesc map[1] = {};
  std::strcpy(map[0].name, "FLAG");
  map[0].type = 1;
  ASSERT_EQ(c_->ops->SetFieldMap(c_, 1, map), 0);
  ASSERT_EQ(c_->ops->GetRecordSize(c_, &value), 0);
  // With the map in place the size is that of the mapped record: the delete flag and one byte of
  // FLAG, not the 28 bytes reported above.
  EXPECT_EQ(value, 2);
}

TEST_F(CursorPropsTest, CompilesExpressionsOverTheTablesFields) {
  c_ = OpenOk("KNOWN.DBF");
  ASSERT_NE(c_, nullptr);
  void* code = nullptr;
  // Lower-case names and extra spaces are used on purpose: the program must equal the one compiled
  // below from the upper-case text without spaces.
  ASSERT_EQ(c_->ops->CompileTableExpression(c_, "upper(name) + dtos(day)", &code), 0);
  ASSERT_NE(code, nullptr);
  // The program a compilation over the same fields gives.
  FieldSlot slots[4];
  FieldNameTable fields;
  FieldNameTableInit(&fields, slots, 4);
  ASSERT_EQ(FieldNameTableFill(&fields, c_->file->nativeDescs, 4, c_->file->languageDriver), ExprOk);
  CompileBuffer buffer;
  ASSERT_EQ(CompileExpression("UPPER(NAME)+DTOS(DAY)", CompileEnv{c_->file->languageDriver, &fields}, &buffer), ExprOk);
  auto* packed = static_cast<const CompiledExpr*>(code);
  const uint16_t codeLength = packed->codeLength;  // read by value: the record is packed
  const uint16_t constantsLength = packed->constantsLength;
  EXPECT_EQ(codeLength, buffer.codeLength);
  EXPECT_EQ(constantsLength, buffer.constantsLength);
  EXPECT_EQ(std::memcmp(CompiledCode(packed), buffer.bytes, buffer.codeLength), 0);
  // The compiled program belongs to the caller, who gives it back to the engine's allocator.
  EngineFree(code);
  // An unknown field, an operator without its right operand, and an empty text.
  for (const char* bad : {"NOSUCHFIELD", "AMOUNT *", ""}) {
    // Preset to a non-null value so that the null found afterwards proves that a failed call
    // clears the output.
    code = reinterpret_cast<void*>(1);
    EXPECT_EQ(c_->ops->CompileTableExpression(c_, bad, &code), ErrInvalidParameter) << bad;
    EXPECT_EQ(code, nullptr);
  }
  EXPECT_EQ(c_->ops->CompileTableExpression(c_, nullptr, &code), ErrInvalidParameter);
}

TEST_F(CursorPropsTest, MakePermanentOnlyForTemporaryTables) {
  c_ = OpenOk("KNOWN.DBF");
  ASSERT_NE(c_, nullptr);
  // The table was opened without the temporary mark, so there is nothing to make permanent, and
  // the name is of no account.
  EXPECT_EQ(c_->ops->MakePermanent(c_, "OTHER.DBF", 0), ErrInvalidState);
}

TEST_F(CursorPropsTest, MakePermanentWithoutANameKeepsTheFile) {
  c_ = OpenOk("KNOWN.DBF", 0, 0, 0, 1);
  ASSERT_NE(c_, nullptr);
  // An empty name means that the file stays where it is and only loses its temporary mark.
  ASSERT_EQ(c_->ops->MakePermanent(c_, "", 0), 0);
  EXPECT_EQ(c_->file->temporary, 0);
  ASSERT_EQ(Close(c_), 0);
  // The engine's cache can keep the file after the last cursor is closed. Releasing the class
  // first lets the check below see the final state on disk.
  EngineCacheReleaseClass(kCacheClassDbf);
  EXPECT_TRUE(Exists("KNOWN.DBF"));
}

TEST_F(CursorPropsTest, TemporaryTableIsGoneAfterItsLastClose) {
  c_ = OpenOk("KNOWN.DBF", 0, 0, 0, 1);
  ASSERT_NE(c_, nullptr);
  ASSERT_EQ(Close(c_), 0);
  // Here no cache release is needed: a file still marked temporary is deleted by the close itself.
  EXPECT_FALSE(Exists("KNOWN.DBF"));
}

TEST_F(CursorPropsTest, MakePermanentRenamesTheFiles) {
  c_ = OpenOk("KNOWN.DBF", 0, kShareExclusive, 0, 1);
  ASSERT_NE(c_, nullptr);
  ASSERT_EQ(c_->ops->MakePermanent(c_, "KEPT.DBF", 0), 0);
  EXPECT_EQ(c_->file->temporary, 0);
  // The new name is relative, so the database's directory is put before it.
  EXPECT_EQ(std::string(c_->file->path), Path("KEPT.DBF"));
  char name[128] = {};
  ASSERT_EQ(c_->ops->GetTableName(c_, name), 0);
  ASSERT_EQ(Close(c_), 0);
  EngineCacheReleaseClass(kCacheClassDbf);
  EXPECT_TRUE(Exists("KEPT.DBF"));
  EXPECT_FALSE(Exists("KNOWN.DBF"));
}

TEST_F(CursorPropsTest, MakePermanentRefusesANameInUse) {
  WriteTable("BUSY.DBF", KnownFields());
  TableCursor* busy = OpenOk("BUSY.DBF");
  ASSERT_NE(busy, nullptr);
  c_ = OpenOk("KNOWN.DBF", 0, 0, 0, 1);
  ASSERT_NE(c_, nullptr);
  EXPECT_EQ(c_->ops->MakePermanent(c_, "BUSY.DBF", 0), ErrInUse);
  // A refused rename leaves the mark in place, so the table remains temporary and the call can be
  // repeated with another name.
  EXPECT_EQ(c_->file->temporary, 1);
  // Its own name: only the mark goes.
  EXPECT_EQ(c_->ops->MakePermanent(c_, "KNOWN.DBF", 0), 0);
  EXPECT_EQ(c_->file->temporary, 0);
}

}  // namespace
}  // namespace cursortest
