/*
 * Exercises the engine's file services on real files in temporary directories: opening and
 * sharing, creation, name lookup, reading and writing, renaming, deleting, stamps, copying and
 * replacing. Names given to the engine are matched to existing files without regard to case, while
 * the direct ReadFile and stat calls use the exact spelling and so show what is really on disk.
 * Handles close themselves at the end of a scope, but a test closes one explicitly where the next
 * step depends on the file being free.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_files.h"
#include "settings.h"
#include "test_env.h"

namespace {

using enginetest::Handle;
using enginetest::ReadFile;
using enginetest::WriteFile;

// Share modes for the open calls. Handles opened with kShared can coexist, while a kExclusive one
// conflicts with other opens whichever comes first.
constexpr uint16_t kShared = 64, kExclusive = 16;

TEST(FileOpen, AnswersForMissingSharedAndExclusiveOpens) {
  testenv::TempDir dir;
  WriteFile(dir.File("t.dbf"), "abc");
  Handle a, b, c;
  EXPECT_EQ(host::EngineFileOpen(dir.File("none.dbf").c_str(), kShared, &a.h, 0), ErrCannotOpen);
  EXPECT_EQ(host::EngineFileOpen(dir.File("nodir/t.dbf").c_str(), kShared, &a.h, 0), ErrCannotOpen);
  // A directory exists but is no table file, so it gets the same answer as a missing name.
  EXPECT_EQ(host::EngineFileOpen(dir.path().c_str(), kShared, &a.h, 0), ErrCannotOpen);

  ASSERT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kShared, &a.h, 0), 0);
  ASSERT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kShared, &b.h, 0), 0);
  EXPECT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kExclusive, &c.h, 0), ErrFileLocked);
  // Both shared handles have to go before the exclusive open can succeed.
  a.Close();
  b.Close();
  ASSERT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kExclusive, &a.h, 0), 0);
  EXPECT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kShared, &b.h, 0), ErrFileLocked);
  // Asking only for reading does not get past an exclusive holder.
  EXPECT_EQ(host::EngineFileOpenReadOnly(dir.File("t.dbf").c_str(), kShared, &b.h, 0), ErrFileLocked);
}

TEST(FileOpen, FileWithoutWritePermission) {
  testenv::TempDir dir;
  std::string path = dir.File("ro.dbf");
  WriteFile(path, "abc");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  Handle h;
  // Root is not held back by permission bits, so the open that fails for an ordinary user succeeds
  // here and the flag is checked instead.
  if (geteuid() == 0) {
    // Root may open it for writing, yet the engine still reports it as read-only.
    ASSERT_EQ(host::EngineFileOpen(path.c_str(), kShared, &h.h, 0), 0);
    uint16_t flag = 0;
    ASSERT_EQ(host::EngineFileIsReadOnly(h.h, &flag), 0);
    EXPECT_NE(flag, 0);
    h.Close();
  } else {
    EXPECT_EQ(host::EngineFileOpen(path.c_str(), kShared, &h.h, 0), ErrNoWriteAccess);
  }
  ASSERT_EQ(host::EngineFileOpenReadOnly(path.c_str(), kExclusive, &h.h, 0), 0);
  uint16_t flag = 0;
  ASSERT_EQ(host::EngineFileIsReadOnly(h.h, &flag), 0);
  EXPECT_NE(flag, 0);
  EXPECT_NE(host::EngineFileWrite(h.h, "x", 1), 0);
  // On a writable handle a zero-length write sets the file's length to the current position, here
  // 0, so it must be refused like any other write. The contents check at the end would show a cut
  // file.
  EXPECT_NE(host::EngineFileWriteCount(h.h, "", 0, nullptr), 0);
  // A read-only handle still takes byte locks.
  EXPECT_EQ(host::EngineFileLock(h.h, 0xEFFFFFFE, 1, 0), 0);
  EXPECT_EQ(host::EngineFileUnlock(h.h, 0xEFFFFFFE, 1), 0);
  EXPECT_EQ(ReadFile(path), "abc");
}

TEST(FileOpen, WritableFileIsNotReadOnly) {
  testenv::TempDir dir;
  WriteFile(dir.File("rw.dbf"), "abc");
  Handle h;
  ASSERT_EQ(host::EngineFileOpen(dir.File("rw.dbf").c_str(), kShared, &h.h, 0), 0);
  // Starts at 1, so the 0 below must have been written by the call.
  uint16_t flag = 1;
  ASSERT_EQ(host::EngineFileIsReadOnly(h.h, &flag), 0);
  EXPECT_EQ(flag, 0);
}

TEST(FileCreate, NeverOverwritesAndTakesTheSiblingsSpelling) {
  testenv::TempDir dir;
  WriteFile(dir.File("customer.dbf"), "keep");
  WriteFile(dir.File("ORDERS.DBF"), "");
  Handle h;
  // The name differs from customer.dbf only in case, which counts as already existing. The error
  // has to be distinct from the three open errors, so that a caller can tell this case apart.
  Result r = host::EngineFileCreateNew(dir.File("CUSTOMER.DBF").c_str(), &h.h, 0);
  EXPECT_NE(r, 0);
  EXPECT_NE(r, ErrCannotOpen);
  EXPECT_NE(r, ErrNoWriteAccess);
  EXPECT_NE(r, ErrFileLocked);
  EXPECT_EQ(ReadFile(dir.File("customer.dbf")), "keep");

  // The new file follows customer.dbf in stem and in the case of the extension, so CUSTOMER.DBT
  // becomes customer.dbt. In the same way orders.mdx becomes ORDERS.MDX, while New.Txt has no
  // sibling and keeps its spelling.
  ASSERT_EQ(host::EngineFileCreateNew(dir.File("CUSTOMER.DBT").c_str(), &h.h, 0), 0);
  h.Close();
  ASSERT_EQ(host::EngineFileCreateNew(dir.File("orders.mdx").c_str(), &h.h, 0), 0);
  h.Close();
  ASSERT_EQ(host::EngineFileCreateNew(dir.File("New.Txt").c_str(), &h.h, 0), 0);
  h.Close();
  struct stat st;
  EXPECT_EQ(stat(dir.File("customer.dbt").c_str(), &st), 0);
  EXPECT_EQ(stat(dir.File("ORDERS.MDX").c_str(), &st), 0);
  EXPECT_EQ(stat(dir.File("New.Txt").c_str(), &st), 0);
}

TEST(FileNames, ResolveEachComponentWithoutRegardToCase) {
  testenv::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Data").c_str(), 0777), 0);
  WriteFile(dir.File("Data/parts.dbf"), "p");
  WriteFile(dir.File("Data/Amb.dbf"), "1");
  WriteFile(dir.File("Data/AMB.DBF"), "2");
  Handle h;
  // A backslash separates components as a slash does, and the directory name is matched without
  // regard to case too.
  ASSERT_EQ(host::EngineFileOpen(dir.File("DATA\\PARTS.DBF").c_str(), kShared, &h.h, 0), 0);
  h.Close();
  // Two spellings that differ only in case: only an exact name picks one.
  EXPECT_EQ(host::EngineFileOpen(dir.File("data/amb.dbf").c_str(), kShared, &h.h, 0), ErrCannotOpen);
  // The file name is exact and picks one of the two, although the directory is still given in
  // another case. The byte read below proves which file was opened.
  ASSERT_EQ(host::EngineFileOpen(dir.File("data/AMB.DBF").c_str(), kShared, &h.h, 0), 0);
  char c = 0;
  ASSERT_EQ(host::EngineFileRead(h.h, &c, 1), 0);
  EXPECT_EQ(c, '2');
  EXPECT_EQ(host::EngineFileOpen(std::string(kMaxPath + 1, 'a').c_str(), kShared, &h.h, 0), ErrInvalidFileName);
}

TEST(FileIo, ZeroLengthWriteSetsTheLengthAndShortReads) {
  testenv::TempDir dir;
  Handle h;
  ASSERT_EQ(host::EngineFileCreateNew(dir.File("z.dbt").c_str(), &h.h, 0), 0);
  ASSERT_EQ(host::EngineFileWrite(h.h, "0123456789", 10), 0);
  uint32_t pos = 0, size = 0, done = 99;
  ASSERT_EQ(host::EngineFileSeek(h.h, 4, 0, &pos), 0);
  // A write of no bytes makes the position the new end: at 4 it cuts the ten bytes to four, and at
  // 512 below it extends the file.
  ASSERT_EQ(host::EngineFileWriteCount(h.h, "", 0, &done), 0);
  ASSERT_EQ(host::EngineFileGetSize(h.h, &size), 0);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(host::EngineFileSeek(h.h, 512, 0, &pos), 0);
  ASSERT_EQ(host::EngineFileWrite(h.h, "", 0), 0);
  ASSERT_EQ(host::EngineFileGetSize(h.h, &size), 0);
  EXPECT_EQ(size, 512u);

  char buf[16] = {};
  // Origin 2 counts from the end, and the unsigned offset stands for -6: 512 - 6 = 506.
  ASSERT_EQ(host::EngineFileSeek(h.h, static_cast<uint32_t>(-6), 2, &pos), 0);
  EXPECT_EQ(pos, 506u);
  // Sixteen bytes are asked for but six are left. The counting read succeeds and reports 6.
  ASSERT_EQ(host::EngineFileReadCount(h.h, buf, 16, &done), 0);
  EXPECT_EQ(done, 6u);
  ASSERT_EQ(host::EngineFileSeek(h.h, 2, 0, &pos), 0);
  EXPECT_EQ(host::EngineFileRead(h.h, buf, 4), 0);
  // The bytes from 4 on were cut off and then regained by extending, so they read as zeros and not
  // as the old digits. The explicit length keeps those nulls in the string.
  EXPECT_EQ(std::string(buf, 4), std::string("23\0\0", 4));
  ASSERT_EQ(host::EngineFileSeek(h.h, 510, 0, &pos), 0);
  // Only two bytes remain after 510. Unlike the counting read, the plain read fails unless it gets
  // all it asked for.
  EXPECT_EQ(host::EngineFileRead(h.h, buf, 4), ErrReadFailed);
  ASSERT_EQ(host::EngineFileSetSize(h.h, 3), 0);
  h.Close();
  EXPECT_EQ(ReadFile(dir.File("z.dbt")), "012");
}

TEST(FileRename, NeverReplacesATarget) {
  testenv::TempDir dir;
  WriteFile(dir.File("a.dbf"), "a");
  WriteFile(dir.File("b.dbf"), "b");
  EXPECT_NE(host::EngineFileRename(dir.File("a.dbf").c_str(), dir.File("b.dbf").c_str()), 0);
  // The target is matched without regard to case as well, so B.DBF counts as the existing b.dbf.
  EXPECT_NE(host::EngineFileRename(dir.File("A.DBF").c_str(), dir.File("B.DBF").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("b.dbf")), "b");
  EXPECT_EQ(host::EngineFileRename(dir.File("missing.dbf").c_str(), dir.File("c.dbf").c_str()), ErrCannotOpen);
  // The source is found under its other spelling, and the new name is free.
  ASSERT_EQ(host::EngineFileRename(dir.File("A.DBF").c_str(), dir.File("c.dbf").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("c.dbf")), "a");
  // This call answers 1 or 0 for existence, not an error code.
  EXPECT_EQ(host::EngineFileExists(dir.File("a.dbf").c_str()), 0);
}

TEST(FileDelete, RefusesAFileTheEngineHoldsOpen) {
  testenv::TempDir dir;
  WriteFile(dir.File("t.mdx"), "x");
  Handle h;
  ASSERT_EQ(host::EngineFileOpenReadOnly(dir.File("t.mdx").c_str(), kShared, &h.h, 0), 0);
  // A shared read-only handle is enough to block the delete, and naming the file in another case
  // does not get round it.
  EXPECT_NE(host::EngineFileDelete(dir.File("T.MDX").c_str()), 0);
  EXPECT_EQ(host::EngineFileExists(dir.File("t.mdx").c_str()), 1);
  h.Close();
  EXPECT_EQ(host::EngineFileDelete(dir.File("T.MDX").c_str()), 0);
  EXPECT_EQ(host::EngineFileDelete(dir.File("T.MDX").c_str()), ErrCannotOpen);
}

// The stamp names the file and its last change, and is settled only when that change lies far
// enough back that a later one shows in the times.
TEST(FileStamp, NamesTheFileAndItsLastChange) {
  testenv::TempDir dir;
  const std::string path = dir.File("s.dbf");
  WriteFile(path, "abc");
  Handle h;
  ASSERT_EQ(host::EngineFileOpen(path.c_str(), kShared, &h.h, 0), 0);
  FileStamp fresh{};
  ASSERT_EQ(host::EngineFileGetStamp(h.h, &fresh), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(fresh.device, st.st_dev);
  EXPECT_EQ(fresh.inode, st.st_ino);
  EXPECT_EQ(fresh.size, 3u);
  // Seconds and nanoseconds are joined into a single count of nanoseconds.
  EXPECT_EQ(fresh.modifiedNs, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec);
  EXPECT_EQ(fresh.settled, 0) << "written a moment ago";

  // The first entry is the access time, the second the modification time.
  const struct timespec longAgo[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
  FileStamp old{};
  ASSERT_EQ(host::EngineFileGetStamp(h.h, &old), 0);
  EXPECT_EQ(old.modifiedNs, 1600000000ll * 1'000'000'000);
  // Setting the times is itself a change to the file's record, so the change time moves forward
  // while the modification time goes back. The stamp still counts as settled.
  EXPECT_GE(old.changedNs, fresh.changedNs);
  EXPECT_EQ(old.settled, 1);

  ASSERT_EQ(host::EngineFileWrite(h.h, "de", 2), 0);
  FileStamp written{};
  ASSERT_EQ(host::EngineFileGetStamp(h.h, &written), 0);
  // The write moves the modification time to the present, so the stamp is unsettled again.
  EXPECT_NE(written.modifiedNs, old.modifiedNs);
  EXPECT_EQ(written.settled, 0);
  EXPECT_EQ(host::EngineFileGetStamp(0, &written), ErrInvalidParameter);
  EXPECT_EQ(host::EngineFileGetStamp(h.h, nullptr), ErrInvalidParameter);
}

TEST(FileExists, QuestionMarkStandsForOneCharacter) {
  testenv::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Sub").c_str(), 0777), 0);
  WriteFile(dir.File("Sub/orders.dbz"), "");
  struct Case {
    const char* name;
    uint16_t exists;
  } cases[] = {
      {"SUB/ORDERS.DBZ", 1},  {"sub/orders.db?", 1}, {"SUB/ORDERS.D??", 1}, {"sub/orders.db", 0},
      {"sub/orders.db??", 0}, {"sub/?rders.dbz", 1}, {"sub/orders.dbf", 0}, {"nosub/orders.dbz", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host::EngineFileExists(dir.File(c.name).c_str()), c.exists) << c.name;
}

TEST(FileCopy, OverwritesTheTargetInPlace) {
  testenv::TempDir dir;
  WriteFile(dir.File("src.dbt"), "new contents");
  WriteFile(dir.File("dst.dbt"), "old contents that are longer");
  Handle target;
  // The handle is opened before the copy and kept, so what it sees afterwards shows that the same
  // file was rewritten and not replaced by a new one.
  ASSERT_EQ(host::EngineFileOpen(dir.File("dst.dbt").c_str(), kExclusive, &target.h, 0), 0);
  ASSERT_EQ(host::EngineFileCopy(dir.File("SRC.DBT").c_str(), kShared, dir.File("DST.DBT").c_str(), kShared), 0);
  uint32_t size = 0;
  ASSERT_EQ(host::EngineFileGetSize(target.h, &size), 0);
  // The old contents were longer than these 12 bytes, so the copy must also cut off the rest.
  EXPECT_EQ(size, 12u);
  char buf[12];
  ASSERT_EQ(host::EngineFileRead(target.h, buf, 12), 0);
  EXPECT_EQ(std::string(buf, 12), "new contents");
}

// The new file takes the old one's name and permissions in one step; a handle open on the old
// file keeps reading it, under the new file's former name.
TEST(FileReplace, ExchangesTheNamesAndKeepsThePermissions) {
  testenv::TempDir dir;
  WriteFile(dir.File("t.dbf"), "old table");
  WriteFile(dir.File("new.tmp"), "new table!");
  // The two modes differ, so the check below can tell whose permissions t.dbf ends up with.
  ASSERT_EQ(chmod(dir.File("t.dbf").c_str(), 0640), 0);
  ASSERT_EQ(chmod(dir.File("new.tmp").c_str(), 0666), 0);
  Handle old;
  // Even an exclusive handle on the target does not stop the exchange.
  ASSERT_EQ(host::EngineFileOpen(dir.File("t.dbf").c_str(), kExclusive, &old.h, 0), 0);
  ASSERT_EQ(host::EngineFileReplace(dir.File("NEW.TMP").c_str(), dir.File("T.DBF").c_str()), 0);
  EXPECT_EQ(ReadFile(dir.File("t.dbf")), "new table!");
  EXPECT_EQ(ReadFile(dir.File("new.tmp")), "old table");
  struct stat st;
  ASSERT_EQ(stat(dir.File("t.dbf").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  char buf[9];
  // The handle belongs to the file and not to its name, so it still reads the old table.
  ASSERT_EQ(host::EngineFileRead(old.h, buf, 9), 0);
  EXPECT_EQ(std::string(buf, 9), "old table");
  // Both names must exist, because they are exchanged.
  EXPECT_EQ(host::EngineFileReplace(dir.File("missing").c_str(), dir.File("t.dbf").c_str()), ErrCannotOpen);
  EXPECT_EQ(host::EngineFileReplace(dir.File("new.tmp").c_str(), dir.File("missing").c_str()), ErrCannotOpen);
}

TEST(SharedDrive, LocalFilesAreNotSharedUnlessSet) {
  testenv::TempDir dir;
  // Neither 0 nor 1, so an output left unwritten would show.
  uint16_t flag = 9;
  ASSERT_EQ(host::EngineIsSharedDrive(dir.File("x.dbf").c_str(), &flag), 0);
  EXPECT_EQ(flag, 0);
  host::SetSharedDriveAnswer(1);
  ASSERT_EQ(host::EngineIsSharedDrive(dir.File("x.dbf").c_str(), &flag), 0);
  EXPECT_EQ(flag, 1);
  // The forced answer is global to the process and would otherwise remain for later tests.
  host::SetSharedDriveAnswer(-1);
}

}  // namespace
