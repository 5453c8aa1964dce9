// The dispatch slots of table maintenance: a table's name recorded in its index and memo files
// (14), a lost memo file rebuilt (16) and the production-index flag set (17).
#include <gtest/gtest.h>

#include <cstring>

#include "abi/byte_order.h"
#include "abi/field_types.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "module/dispatch_template.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_create.h"
#include "storage/memo/memo_file.h"

namespace {

using cursortest::Bytes;

// Calls the slots straight through kDispatchTable with a driver object that is zero except for its
// table pointer. The base SetUp runs first because the slots rely on the g_driver state it
// prepares.
class MaintenanceSlotTest : public cursortest::CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    driver_.dispatchTable = &kDispatchTable;
  }
  // Makes an MDX file with one tag, then releases the cached index objects, so the tests start
  // from the file on disk and not from an object still held in the cache.
  void MakeMdx(const std::string& name) {
    NewTagDefinition tag{"NAME", "NAME", nullptr, 'C', 10, false, false, 1};
    const std::string path = Path(name);
    NewMdxFile file{path.c_str(), "CUST", 2, true, 0, 0};
    ASSERT_EQ(AddMdxTag(file, tag), 0);
    EngineCacheReleaseClass(kCacheClassIndex);
  }
  DriverObject driver_{};
};

// The recorded name is the bare table name in upper case: "/some/dir/renamed.dbf" loses its
// directory and extension and lands at byte 4 as "RENAMED".
TEST_F(MaintenanceSlotTest, TheNameGoesIntoAnMdxHeaderWithinItsField) {
  MakeMdx("CUST.MDX");
  const Bytes before = ReadFile("CUST.MDX");
  ASSERT_EQ(kDispatchTable.RecordTableName(&driver_, "/some/dir/renamed.dbf", Path("CUST.MDX").c_str(), 2, 0), 0);
  Bytes after = ReadFile("CUST.MDX");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + 4)), "RENAMED");
  // A name longer than the field keeps 15 characters and the NUL; the block geometry stays.
  ASSERT_EQ(kDispatchTable.RecordTableName(&driver_, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", Path("CUST.MDX").c_str(), 2, 0), 0);
  after = ReadFile("CUST.MDX");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + 4)), "ABCDEFGHIJKLMNO");
  // The name field covers bytes 4 to 19, so everything from byte 20 on must match the file as it
  // was before both calls.
  EXPECT_TRUE(std::equal(before.begin() + 20, before.end(), after.begin() + 20));
  EXPECT_EQ(kDispatchTable.RecordTableName(&driver_, "X", Path("MISSING.MDX").c_str(), 2, 0), ErrIndexNotFound);
  // Month 13: no index header of ours.
  after[2] = 13;
  WriteFile("BAD.MDX", after);
  EXPECT_EQ(kDispatchTable.RecordTableName(&driver_, "X", Path("BAD.MDX").c_str(), 2, 0), ErrInconsistent);
}

// In a level 4 header the name starts at byte 8, and "longtablename.dbf" is cut to fit, with
// "LONGTABLE" as its first nine characters. The words at 18 and 20, the latter the block size of
// 512, must survive. A level 3 file has to stay identical byte for byte, yet the call still
// returns 0.
TEST_F(MaintenanceSlotTest, TheNameGoesIntoALevel4MemoHeaderOnly) {
  ASSERT_EQ(CreateDbt4File(Path("A.DBT").c_str(), "A", 512, 0), 0);
  ASSERT_EQ(kDispatchTable.RecordTableName(&driver_, "longtablename.dbf", Path("A.DBT").c_str(), 8, 0), 0);
  const Bytes m = ReadFile("A.DBT");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 8), 9), "LONGTABLE");
  EXPECT_EQ(LoadLe16(m.data() + 18), 0x0102);
  EXPECT_EQ(LoadLe16(m.data() + 20), 512);
  ASSERT_EQ(CreateDbt3File(Path("B.DBT").c_str()), 0);
  const Bytes level3 = ReadFile("B.DBT");
  ASSERT_EQ(kDispatchTable.RecordTableName(&driver_, "OTHER", Path("B.DBT").c_str(), 8, 0), 0);
  EXPECT_EQ(ReadFile("B.DBT"), level3);
  EXPECT_EQ(kDispatchTable.RecordTableName(&driver_, "OTHER", Path("B.DBT").c_str(), 5, 0), 0);
}

TEST_F(MaintenanceSlotTest, ALostMemoFileIsMadeAgainWithTheReferencesBlanked) {
  WriteTable("DOCS.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}}, 3, 0, 4);
  // A record is 21 bytes: the deletion byte, NAME at 1 to 10 and NOTE at 11 to 20. The 14 spaces
  // push the digit to byte 20, so record 2 refers to block 2 of a memo file that does not exist.
  for (uint32_t r = 1; r <= 3; ++r)
    PutRecord("DOCS.DBF", r, " NAME" + std::to_string(r) + "              " + std::to_string(r));
  EXPECT_EQ(kDispatchTable.RebuildMemo(&driver_, db_.object(), "DOCS", 0), 0);
  const Bytes m = ReadFile("DOCS.DBT");
  ASSERT_EQ(m.size(), 1024u);
  EXPECT_EQ(LoadLe16(m.data() + 20), 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data() + 8)), "DOCS");
  const Bytes t = ReadFile("DOCS.DBF");
  const uint16_t headerLength = LoadLe16(t.data() + 8), recordLength = LoadLe16(t.data() + 10);
  for (uint32_t r = 0; r < 3; ++r) {
    const uint8_t* rec = t.data() + headerLength + r * recordLength;
    // Blanking touches the ten NOTE bytes alone; the check after it shows that NAME is still
    // there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 11), 10), std::string(10, ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 1), 5), "NAME" + std::to_string(r + 1));
  }
  // Nothing is lost now: the table opens, and the slot does nothing.
  EXPECT_EQ(kDispatchTable.RebuildMemo(&driver_, db_.object(), "DOCS", 0), 0);
  EXPECT_EQ(ReadFile("DOCS.DBT"), m);
  EXPECT_EQ(kDispatchTable.RebuildMemo(&driver_, db_.object(), "NONE", 0), ErrInvalidState);
}

// The flag is byte 28 of the table header. While a cursor holds the table the slot answers
// ErrTableShared and the byte keeps its 0; TearDown closes that cursor.
TEST_F(MaintenanceSlotTest, TheProductionFlagIsSetWhenNoOtherCursorHasTheTable) {
  WriteTable("CUST.DBF", cursortest::KnownFields(), 2);
  ASSERT_EQ(kDispatchTable.SetProductionFlag(&driver_, db_.object(), "CUST", 0, 1), 0);
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 1);
  ASSERT_EQ(kDispatchTable.SetProductionFlag(&driver_, db_.object(), "CUST", 0, 0), 0);
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 0);
  OpenOk("CUST.DBF");
  EXPECT_EQ(kDispatchTable.SetProductionFlag(&driver_, db_.object(), "CUST", 0, 1), ErrTableShared);
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 0);
}

}  // namespace
