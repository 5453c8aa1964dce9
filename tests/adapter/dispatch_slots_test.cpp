// The driver dispatch slots that go through a cursor adapter: open, the count of other users,
// the language driver name and the header bytes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "abi/cursor_props.h"
#include "abi/driver_object.h"
#include "adapter/adapter_open.h"
#include "cursor/cursor_slots.h"
#include "cursor_fixture.h"
#include "engine/binding.h"
#include "module/dispatch_template.h"
#include "sessions.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest {
namespace {

// The slots are called through the real dispatch table on a table written to disk. Adapters are
// collected in open_ and closed before the base class takes its own set-up down.
class DispatchSlotsTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 3);
    driver_.dispatchTable = &kDispatchTable;
    std::strcpy(driver_.langDriverName, "VL850ML0");
  }
  void TearDown() override {
    for (CursorAdapter* a : open_) a->ops->Close(a);
    // The default database is shared beyond this fixture and one test points it at db_, so it is
    // reset before db_ goes away.
    host::SetDefaultDatabase(nullptr);
    CursorTest::TearDown();
  }
  // A failed open is reported but does not stop the test, so callers that depend on the adapter
  // have to check for null. TearDown closes what is returned; a test that closes it earlier must
  // also take it off open_.
  CursorAdapter* OpenSlot(uint16_t openMode = 0, uint16_t shareMode = 0) {
    void* cursor = nullptr;
    EXPECT_EQ(kDispatchTable.OpenTable(&driver_, db_.object(), "CUST", "VELLO", nullptr, nullptr, 0, openMode,
                                       shareMode, 0, 0, 0x1234, &cursor),
              0);
    auto* a = static_cast<CursorAdapter*>(cursor);
    if (a) open_.push_back(a);
    return a;
  }
  uint16_t OtherUsers(Result expected = 0) {
    // Starts at 0xFFFF so that a slot which never writes the count cannot pass for one that found
    // no users.
    uint16_t count = 0xFFFF;
    EXPECT_EQ(kDispatchTable.CountOtherUsers(&driver_, db_.object(), "CUST", &count), expected);
    return count;
  }

  DriverObject driver_{};
  std::vector<CursorAdapter*> open_;
};

TEST_F(DispatchSlotsTest, OpenReturnsAnAdapter) {
  CursorAdapter* a = OpenSlot(1, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->self, a);
  EXPECT_EQ(a->tableCursor->openMode, kOpenReadOnly);
  void* cursor = reinterpret_cast<void*>(1);
  EXPECT_NE(
      kDispatchTable.OpenTable(&driver_, db_.object(), "NOSUCH", "VELLO", nullptr, nullptr, 0, 0, 0, 0, 0, 0, &cursor),
      0);
  EXPECT_EQ(cursor, nullptr);
}

TEST_F(DispatchSlotsTest, OtherUsersCountsTheCursorsOpenOnTheTable) {
  EXPECT_EQ(OtherUsers(), 0);
  OpenSlot();
  EXPECT_EQ(OtherUsers(), 1);
  CursorAdapter* second = OpenSlot();
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(second->ops->Clone(second, 0, 0, &clone), 0);
  // The clone did not come from OpenSlot, so it is added by hand to be closed with the others. It
  // counts as a user too: two opens and one clone make 3.
  open_.push_back(clone);
  EXPECT_EQ(OtherUsers(), 3);
  // The count's own cursor is gone again.
  EXPECT_EQ(second->tableCursor->file->useCount, 3);
}

TEST_F(DispatchSlotsTest, OtherUsersPassesOnAFailedOpen) {
  uint16_t count = 0xFFFF;
  EXPECT_NE(kDispatchTable.CountOtherUsers(&driver_, db_.object(), "NOSUCH", &count), 0);
  // Even on failure the count is written: 0 replaces the 0xFFFF.
  EXPECT_EQ(count, 0);
}

TEST_F(DispatchSlotsTest, OtherUsersOfATableAnotherProgramHoldsExclusivelyIsAFailure) {
  // The child reports through ready that it has tried the open, and the parent lets it go through
  // done. The blocking reads keep the two processes in step without any sleeping.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: holds the table exclusively until told to stop.
    CursorAdapter* held = nullptr;
    char byte =
        OpenCursorAdapter(db_.object(), "CUST", "VELLO", nullptr, nullptr, 0, {0, 1, 0, 0}, &held) == 0 ? 'y' : 'n';
    // Sends 'y' or 'n' for the result of the open, then blocks, still holding the table, until the
    // parent writes a byte.
    if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(2);
    // _exit skips destructors and exit handlers, so the child never runs this fixture's TearDown
    // or the tests that follow.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  uint16_t count = 0xFFFF;
  EXPECT_NE(kDispatchTable.CountOtherUsers(&driver_, db_.object(), "CUST", &count), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  // The child has to be gone before the last count, because its hold on the table ends only with
  // the process.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(OtherUsers(), 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(DispatchSlotsTest, LanguageDriverNameOfTheDriverOrOfATable) {
  char name[34];
  std::memset(name, 'X', sizeof name);
  // Without a table name the answer is the driver's own langDriverName, set in SetUp.
  EXPECT_EQ(kDispatchTable.GetLangDriverName(&driver_, nullptr, name), 0);
  EXPECT_STREQ(name, "VL850ML0");
  EXPECT_EQ(kDispatchTable.GetLangDriverName(&driver_, nullptr, nullptr), ErrInvalidParameter);
  // This slot takes no database argument, so a table name is looked up in the default database.
  host::SetDefaultDatabase(db_.object());
  std::memset(name, 'X', sizeof name);
  EXPECT_EQ(kDispatchTable.GetLangDriverName(&driver_, "CUST", name), 0);
  char expected[32] = {};
  CursorAdapter* a = OpenSlot();
  // The expected name is taken from the opened table itself, so the test does not depend on which
  // language driver the written file carries.
  LanguageDriverName(a->tableCursor->file, expected);
  EXPECT_STREQ(name, expected);
  EXPECT_NE(kDispatchTable.GetLangDriverName(&driver_, "NOSUCH", name), 0);
}

TEST_F(DispatchSlotsTest, HeaderBytesAreReadUpToTheWholeHeader) {
  CursorAdapter* a = OpenSlot();
  const Bytes file = ReadFile("CUST.DBF");
  uint8_t header[33] = {};
  EXPECT_EQ(kDispatchTable.GetHeaderBytes(&driver_, a, 32, header), 0);
  EXPECT_EQ(std::memcmp(header, file.data(), 32), 0);
  // 32 bytes is the limit. A request for 33 is refused outright and not cut down to 32.
  EXPECT_EQ(kDispatchTable.GetHeaderBytes(&driver_, a, 33, header), ErrNotSupported);
}

TEST_F(DispatchSlotsTest, HeaderBytesWrittenReachTheFile) {
  CursorAdapter* a = OpenSlot();
  uint8_t header[32];
  ASSERT_EQ(kDispatchTable.GetHeaderBytes(&driver_, a, 32, header), 0);
  header[1] = 99;  // the year of the last update
  header[30] = 0x5A;
  EXPECT_EQ(kDispatchTable.PutHeaderBytes(&driver_, a, 32, header), 0);
  EXPECT_EQ(kDispatchTable.PutHeaderBytes(&driver_, a, 33, header), ErrNotSupported);
  a->ops->Close(a);
  // The adapter was just closed, so it must leave the list or TearDown would close it a second
  // time. Closing and then releasing the cache come before ReadFile, so that the comparison sees
  // what reached the disk.
  open_.clear();
  EngineCacheReleaseClass(kCacheClassDbf);
  const Bytes file = ReadFile("CUST.DBF");
  EXPECT_EQ(file[1], 99);
  EXPECT_EQ(file[30], 0x5A);
}

TEST_F(DispatchSlotsTest, HeaderBytesCannotChangeTheTablesGeometryOrAReadOnlyTable) {
  CursorAdapter* a = OpenSlot();
  uint8_t header[32];
  ASSERT_EQ(kDispatchTable.GetHeaderBytes(&driver_, a, 32, header), 0);
  // In a DBF header bytes 4 to 7 hold the record count, 8 and 9 the header length, and 10 and 11
  // the record length. The loop tries the first and last byte of the count and one byte of each
  // length.
  for (size_t i : {4, 7, 8, 11}) {
    uint8_t changed[32];
    std::memcpy(changed, header, sizeof changed);
    changed[i] ^= 0x01;
    EXPECT_EQ(kDispatchTable.PutHeaderBytes(&driver_, a, 32, changed), ErrInvalidParameter) << i;
  }
  // Four bytes end just before the record count, so this write changes only the date of the last
  // update and is accepted. The same bytes are refused below on the read-only adapter.
  uint8_t shorter[4] = {header[0], 1, 2, 3};
  EXPECT_EQ(kDispatchTable.PutHeaderBytes(&driver_, a, 4, shorter), 0);
  CursorAdapter* readOnly = OpenSlot(1, 0);
  EXPECT_EQ(kDispatchTable.PutHeaderBytes(&driver_, readOnly, 4, shorter), ErrReadOnlyTable);
}

}  // namespace
}  // namespace cursortest
