// Opening tables: names and extensions, the DbfFile under the cursor, the block layout, the
// translation mode at open, and what a failed open leaves behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor_fixture.h"
#include "cursors.h"
#include "frame/object_registry.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace cursortest {
namespace {

using TableOpenTest = CursorTest;

// The missing extension is filled in as .DBF, and the object's short name drops it again. The last
// nine characters of the path are compared because the directory in front differs from run to run.
TEST_F(TableOpenTest, NameWithoutExtensionOpensTheDbfFile) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* c = OpenOk("CUST");
  ASSERT_NE(c, nullptr);
  std::string path = c->file->path;
  EXPECT_EQ(path.substr(path.size() - 9), "/CUST.DBF");
  EXPECT_STREQ(c->file->name, "CUST");
}

// A bare name is tried as a .DBF only, so CUST does not find CUST.DAT. An extension other than
// .DBF also stays part of the object's short name.
TEST_F(TableOpenTest, NameWithAnExtensionIsKept) {
  WriteTable("CUST.DAT", KnownFields());
  TableCursor* c = nullptr;
  EXPECT_EQ(Open("CUST", &c), ErrTableNotFound);
  EXPECT_EQ(c, nullptr);
  c = OpenOk("CUST.DAT");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->file->name, "CUST.DAT");
}

TEST_F(TableOpenTest, FreshCursorState) {
  WriteTable("CUST.DBF", KnownFields(), 3);
  TableCursor* c = OpenOk("CUST.DBF", 0, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ops, &c->opsTable);
  EXPECT_EQ(c->currentRecNo, kRecNoBeforeFirst);
  EXPECT_EQ(c->pendingStatus, 0);
  EXPECT_EQ(c->openBlobCount, 0);
  EXPECT_EQ(c->owner, 0x51u);
  EXPECT_EQ(c->database, db_.object());
  EXPECT_EQ(c->cursorName[0], 0);
  EXPECT_NE(c->engineHandle, 0u);
  // The scratch record is the block's tail; a table without a memo file has no BLOB area.
  EXPECT_EQ(c->scratchRecord, reinterpret_cast<uint8_t*>(c) + sizeof(TableCursor));
  EXPECT_EQ(c->blobSlots, nullptr);
  EXPECT_EQ(c->fieldBlobSlot, nullptr);
  EXPECT_EQ(c->layout.fieldCount, 4);
  // 28 = 1 byte for the delete flag and 27 bytes for the four fields.
  EXPECT_EQ(c->layout.recordLength, 28);
  host::RegisteredCursor reg;
  ASSERT_TRUE(host::FindRegisteredCursor(c->engineHandle, &reg));
  EXPECT_EQ(reg.cursor, c);
}

TEST_F(TableOpenTest, BlobAreaFollowsTheRecordWhenTheTableHasAMemoFile) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  // The layout a table with a memo file and two BLOB fields gets.
  DbfFile shape = *c->file;
  // Only a non-null pointer is needed: the layout is computed from a changed copy of the file
  // object, so the test needs no real memo file.
  shape.memo = reinterpret_cast<MemoFile*>(&shape);
  shape.blobFieldCount = 2;
  CursorBlockLayout l = CursorBlockLayoutFor(&shape);
  EXPECT_EQ(l.recordOffset, sizeof(TableCursor));
  EXPECT_GE(l.fieldWordsOffset, l.recordOffset + shape.recordLength);
  // Two bytes are set aside for each field, 8 bytes for the 4 fields here. The slots that follow
  // must start on an address aligned for BlobSlot, so padding may lie between the two areas.
  EXPECT_GE(l.blobSlotsOffset, l.fieldWordsOffset + 2u * shape.fieldCount);
  EXPECT_EQ(l.blobSlotsOffset % alignof(BlobSlot), 0u);
  EXPECT_EQ(l.size, l.blobSlotsOffset + 5 * sizeof(BlobSlot));
}

struct ModeCase {
  uint16_t asked;
  uint16_t reported;
};

class TranslationModeAtOpen : public CursorTest, public ::testing::WithParamInterface<ModeCase> {};

// A refused mode does not fail the open. Modes 1 and 7 fall back to 0, while 2 is taken as asked.
TEST_P(TranslationModeAtOpen, RefusedModesLeavePhysical) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* c = OpenOk("CUST.DBF", 0, 0, GetParam().asked);
  ASSERT_NE(c, nullptr);
  // The start value 99 is in no row, so a call that succeeds without writing its answer is
  // noticed.
  uint16_t mode = 99;
  EXPECT_EQ(c->ops->GetTranslationMode(c, &mode), 0);
  EXPECT_EQ(mode, GetParam().reported);
}

INSTANTIATE_TEST_SUITE_P(Modes, TranslationModeAtOpen,
                         ::testing::Values(ModeCase{0, 0}, ModeCase{1, 0}, ModeCase{2, 2}, ModeCase{7, 0}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.asked); });

TEST_F(TableOpenTest, FailuresOfTheFileComeBackUnchanged) {
  // The non-null start value shows that a failed open clears the result pointer.
  TableCursor* c = reinterpret_cast<TableCursor*>(1);
  EXPECT_EQ(Open("MISSING.DBF", &c), ErrTableNotFound);
  EXPECT_EQ(c, nullptr);
  // A header that is not a table.
  std::FILE* f = std::fopen(Path("JUNK.DBF").c_str(), "wb");
  std::fputs("this is not a table", f);
  std::fclose(f);
  EXPECT_NE(Open("JUNK.DBF", &c), 0);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(OpenTableCursor(db_.object(), 0, nullptr, "VELLO", 0, 0, 0, 0, &c), ErrInvalidParameter);
}

// The name alone has kMaxPath characters, before a directory or an extension is added. Cutting it
// to fit could open a different file, so the open must answer an error.
TEST_F(TableOpenTest, TooLongANameIsRefusedNotCut) {
  std::string name(kMaxPath, 'N');
  TableCursor* c = nullptr;
  EXPECT_EQ(Open(name, &c), ErrInvalidFileName);
  EXPECT_EQ(c, nullptr);
}

// The two spellings lead to one path once the extension is added, so the second open raises the
// use counts of the existing file object and lock holder. Each cursor still gets its own handle.
TEST_F(TableOpenTest, CursorsOnOneFileShareItsObject) {
  WriteTable("CUST.DBF", KnownFields());
  TableCursor* a = OpenOk("CUST.DBF");
  TableCursor* b = OpenOk("CUST");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->file, b->file);
  EXPECT_EQ(a->file->useCount, 2);
  EXPECT_EQ(a->tableLock, b->tableLock);  // one holder per client and file
  EXPECT_EQ(a->tableLock->useCount, 2);
  EXPECT_NE(a->engineHandle, b->engineHandle);
}

// A table written by an independent xBase tool opens with the fields that tool wrote.
TEST_F(TableOpenTest, OpensAPeerTable) {
  std::string script = std::string(ORVAL_PYTHON3) +
                       " -c \"import dbf,sys; t=dbf.Table(sys.argv[1], 'NAME C(12); QTY N(5,0); OK L', "
                       "dbf_type='db3'); t.open(dbf.READ_WRITE); t.append(('ab', 3, True)); t.close()\" " +
                       Path("PEER.DBF") + " 2>/dev/null";
  // A non-zero exit, from a missing interpreter, a missing module or a script error, skips the
  // test instead of failing it.
  if (std::system(script.c_str()) != 0) GTEST_SKIP() << "python3-dbf is not available";
  TableCursor* c = OpenOk("PEER.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->file->fieldCount, 3);
  // The delete flag, 12 characters, 5 digits and 1 logical byte: 19.
  EXPECT_EQ(c->file->recordLength, 1 + 12 + 5 + 1);
  EXPECT_EQ(c->file->recordCount, 1u);
  EXPECT_STREQ(c->fieldDescs[1].name, "QTY");
  char buffer[33] = {};
  uint16_t length = 0;
  EXPECT_EQ(c->ops->GetProp(c, kPropTableType, sizeof buffer, buffer, &length), 0);
  EXPECT_STREQ(buffer, "VELLO3");
}

}  // namespace
}  // namespace cursortest
