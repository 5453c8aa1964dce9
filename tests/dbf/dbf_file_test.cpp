// The DBF file object: open with its checks and sharing, record access through the cache and
// straight to the file, the end-of-file byte, the header after writes, and the operations on
// the file as a whole.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "dbf_file_fixture.h"
#include "engine/binding.h"
#include "error_stack.h"
#include "fields/field_convert.h"
#include "file_times.h"
#include "frame/driver_globals.h"
#include "frame/object_registry.h"
#include "sessions.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/memo/memo_file.h"
#include "write_failure.h"

namespace {

using namespace dbftest;
using namespace dbf;

// Records of 1 + 10 + 8 = 19 bytes behind a header of 32 + 2 x 32 + 1 = 97 bytes. The offsets 97,
// 97 + 19 and so on in the tests below come from here.
std::vector<NewField> TwoFields() { return {{"NAME", PhysCharacter, 10, 0, 0}, {"AMOUNT", PhysNumeric, 8, 2, 0}}; }

// 4 fields (header length 161) of 99 bytes in all: records of 100 bytes, so that record 40
// starts at byte 4061 and straddles the first two 4096-byte blocks.
std::vector<NewField> StraddlingFields() {
  return {{"A", PhysCharacter, 25, 0, 0},
          {"B", PhysCharacter, 25, 0, 0},
          {"C", PhysCharacter, 25, 0, 0},
          {"D", PhysCharacter, 24, 0, 0}};
}

// The table is taken by value, so the caller's bytes stay as they were. The position must lie
// inside the table.
Bytes WithByte(Bytes b, size_t at, uint8_t value) {
  b[at] = value;
  return b;
}

Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// The header's date form: years since 1900 in one byte, then month and day. The year 2026 gives
// 126.
Bytes Today() {
  EngineDate d{};
  EXPECT_EQ(EngineGetDate(&d), 0);
  return {static_cast<uint8_t>((d.year - 1900) & 0xFF), static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day)};
}

// The object must use its own copy of the ops table, so the functions in the slots are compared
// rather than the table's address.
bool Is(const DbfFile* f, const DbfFileOps& ops) {
  return f->ops == &f->opsTable && f->opsTable.GetRecordForUpdate == ops.GetRecordForUpdate &&
         f->opsTable.ReleaseRecord == ops.ReleaseRecord && f->opsTable.ReadRecord == ops.ReadRecord;
}

// Writes a new image over record n through the object and gives it back changed.
void Rewrite(DbfFile* f, uint32_t n, const Bytes& image) {
  // The pointer leads to the record in place, and the 1 given to ReleaseRecord marks it as
  // changed. Nothing else reports the change, so each GetRecordForUpdate needs its ReleaseRecord.
  // The image must not be longer than the record.
  uint8_t* rec = nullptr;
  ASSERT_EQ(f->ops->GetRecordForUpdate(f, n, &rec, 0), 0);
  std::memcpy(rec, image.data(), image.size());
  ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
}

// Returns a copy, because the pointer leads into memory the file object manages and may reuse for
// the next record. A failed read that leaves the pointer null gives an empty vector.
Bytes Read(DbfFile* f, uint32_t n) {
  uint8_t* rec = nullptr;
  EXPECT_EQ(f->ops->ReadRecord(f, n, &rec), 0);
  return rec ? Bytes(rec, rec + f->recordLength) : Bytes{};
}

// Share modes of the tests that run both strategies.
struct Mode {
  const char* name;
  uint16_t shareMode;
};
const Mode kModes[] = {{"Exclusive", 1}, {"Shared", 0}};
std::string ModeName(const ::testing::TestParamInfo<Mode>& info) { return info.param.name; }

// Runs a test once for each share mode. Under the lock manager SetUp creates, mode 1 selects
// ExclusiveDbfOps and mode 0 SharedDbfOps, so both strategies must give the same bytes on disk.
class DbfFileBoth : public DbfFileTest, public ::testing::WithParamInterface<Mode> {};

TEST_F(DbfFileTest, OpenDescribesTheTableAndReadsItsRecords) {
  std::string path = dir_.File("ITEMS.DBF");
  WriteFile(path, MakeTable(TwoFields(), 3));
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  DbfFile* f = o.file;
  EXPECT_STREQ(f->name, "ITEMS");
  EXPECT_EQ(f->fieldCount, 2);
  EXPECT_EQ(f->recordLength, 19);
  EXPECT_EQ(f->recordCount, 3u);
  EXPECT_EQ(f->level, 3);
  EXPECT_EQ(f->shareMode, 1);
  EXPECT_EQ(f->useCount, 1);
  EXPECT_EQ(f->cacheFile.blockSize, 4096);
  EXPECT_STREQ(f->nativeDescs[1].name, "AMOUNT");
  EXPECT_EQ(f->nativeDescs[1].type, PhysNumeric);
  // The offset counts from the delete flag: 1 + 10 bytes of NAME put AMOUNT at 11.
  EXPECT_EQ(f->nativeDescs[1].offset, 11);
  EXPECT_EQ(f->logicalDescs[0].length, 11);  // C(10): text and its NUL
  EXPECT_EQ(f->logicalDescs[1].length, 8);   // N(8,2): a double
  for (uint16_t i = 0; i < 2; ++i) {
    FieldFunctions expected{};
    // The conversion functions are looked up again from the descriptor and compared by address, so
    // the table built at open must hold what a direct lookup gives.
    ASSERT_EQ(FieldFunctionsFor(f->nativeDescs[i], &expected), 0);
    EXPECT_EQ(f->fieldFunctions[i].logical.get, expected.logical.get) << i;
    EXPECT_NE(f->fieldFunctions[i].logical.get, nullptr) << i;
  }
  EXPECT_TRUE(Is(f, ExclusiveDbfOps));
  for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(Read(f, n), RecordImage(n, 19)) << n;
  uint8_t* rec = nullptr;
  // Record numbers run from 1 to recordCount, so 0 and 4 lie just outside a table of three. They
  // are the caller's error, and the object must stay usable.
  EXPECT_EQ(f->ops->ReadRecord(f, 0, &rec), ErrInvalidParameter);
  EXPECT_EQ(f->ops->ReadRecord(f, 4, &rec), ErrInvalidParameter);
  EXPECT_EQ(f->failed, 0) << "a wrong record number must not make the file unusable";
}

// Three headers that differ in one byte. The id 0x37 loads a driver the file object owns and makes
// the level 4; no id falls back to the driver-wide default; the id 3 marks the table as foreign,
// and it uses the default too.
TEST_F(DbfFileTest, LanguageDriverOfTheHeader) {
  std::string own = dir_.File("OWN.DBF"), plain = dir_.File("PLAIN.DBF"), foreign = dir_.File("MARK.DBF");
  WriteFile(own, WithByte(MakeTable(TwoFields(), 1), kLanguageId, 0x37));
  WriteFile(plain, MakeTable(TwoFields(), 1));
  WriteFile(foreign, WithByte(MakeTable(TwoFields(), 1), kLanguageId, 3));
  Open a, b, c;
  ASSERT_EQ(OpenTable(own, &a), 0);
  EXPECT_EQ(a.file->level, 4);
  EXPECT_EQ(a.file->ownsLanguageDriver, 1);
  EXPECT_EQ(a.file->defaultLanguageDriver, 0);
  char name[64] = {};
  ASSERT_EQ(EngineLdGetName(a.file->languageDriver, name), 0);
  EXPECT_STREQ(name, "VL850ML0");
  ASSERT_EQ(OpenTable(plain, &b), 0);
  EXPECT_EQ(b.file->ownsLanguageDriver, 0);
  EXPECT_EQ(b.file->defaultLanguageDriver, 1);
  EXPECT_EQ(b.file->languageDriver, g_driver.langDriver);
  ASSERT_EQ(OpenTable(foreign, &c), 0);
  EXPECT_EQ(c.file->level, kLevelForeign);
  EXPECT_EQ(c.file->languageDriver, g_driver.langDriver);
}

TEST_F(DbfFileTest, WindowAndHintsFollowTheAccessPattern) {
  std::string path = dir_.File("V.DBF");
  WriteFile(path, MakeTable(StraddlingFields(), 50));
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  DbfFile* f = o.file;
  struct Step {
    uint32_t record;
    uint16_t hint;
    uint32_t block;
    uint16_t offset;
  };
  // Record n starts at byte 161 + (n - 1) x 100. Record 41 starts at 4161, which is 65 bytes into
  // the second 4096-byte block; blocks count from 1. The hint is 1 when a record is the one last
  // read or its successor, and 0 for the first read and for jumps. Each row depends on the one
  // before it, so their order matters.
  const Step steps[] = {{1, 0, 1, 161},   {2, 1, 1, 261}, {3, 1, 1, 361}, {39, 0, 1, 3961},
                        {40, 1, 1, 4061}, {41, 1, 2, 65}, {41, 1, 2, 65}, {10, 0, 1, 1061}};
  for (const Step& s : steps) {
    Read(f, s.record);
    EXPECT_EQ(f->windowRecord, s.record);
    EXPECT_EQ(f->readAheadHint, s.hint) << s.record;
    EXPECT_EQ(f->writeBehindHint, s.hint) << s.record;
    EXPECT_EQ(f->windowBlock, s.block) << s.record;
    EXPECT_EQ(f->windowOffset, s.offset) << s.record;
  }
}

TEST_F(DbfFileTest, StrategyFollowsTheSharing) {
  std::string path = dir_.File("T.DBF");
  WriteFile(path, MakeTable(TwoFields(), 1));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  EXPECT_EQ(o.file->unshared, 0);
  EXPECT_TRUE(Is(o.file, SharedDbfOps));
  EXPECT_EQ(o.file->ops->IsUnshared(o.file), 0);
  ASSERT_EQ(Close(o), 0);
  // The closed object was parked. It is released here, so that the next open builds a new one
  // under the lock manager that replaces this one.
  EXPECT_EQ(EngineCacheReleaseClass(kCacheClassDbf), 0);

  // Without operating-system locks on a local drive nobody else can share the file.
  UseLocalShare(0);
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  EXPECT_EQ(o.file->unshared, 1);
  EXPECT_TRUE(Is(o.file, ExclusiveDbfOps));
}

struct Failure {
  const char* name;
  std::function<void(const std::string& path)> make;  // writes the table (and its memo file)
  std::string file = "T.DBF";
  Result result;
  bool reportedWithPath = true;  // the memo file's own failures name the memo file
};

// Records have 1 + 10 + 10 = 21 bytes. The version byte is overwritten afterwards, so the caller
// alone decides which kind of memo file the open looks for. No memo file is written here.
Bytes MemoTable(uint8_t version, char letter = 'M') {
  std::vector<NewField> fields = {{"NAME", PhysCharacter, 10, 0, 0},
                                  {"NOTE", letter == 'M' ? PhysMemo : PhysBinary, 10, 0, 0}};
  Bytes b = MakeTable(fields, 1, 4);
  b[kVersion] = version;
  return b;
}

// Each row breaks one thing in a table that is otherwise sound, so that its code can have a single
// cause. The CvtExtension row, for one, writes a good table, and only the name is wrong. The rows
// whose maker is empty need no file at all.
const Failure kFailures[] = {
    {"Missing", [](const std::string&) {}, "T.DBF", ErrTableNotFound},
    {"CvtExtension", [](const std::string& p) { WriteFile(p, MakeTable(TwoFields(), 1)); }, "T.CVT",
     ErrInvalidFileName},
    {"PathTooLong", [](const std::string&) {}, std::string(kMaxPath, 'a') + ".DBF", ErrInvalidFileName},
    {"ShortHeader", [](const std::string& p) { WriteFile(p, Bytes(10, 3)); }, "T.DBF", ErrReadFailed},
    {"HeaderLengthPastTheFile",
     [](const std::string& p) {
       // An empty table of two fields is 98 bytes long, 97 of header and the end-of-file byte, so
       // a header length of 4000 cannot be read in full.
       Bytes b = MakeTable(TwoFields(), 0);
       StoreLe16(b.data() + kHeaderLength, 4000);
       WriteFile(p, b);
     },
     "T.DBF", ErrReadFailed},
    {"MonthZero", [](const std::string& p) { WriteFile(p, WithByte(MakeTable(TwoFields(), 1), kMonth, 0)); }, "T.DBF",
     ErrHeaderCorrupt},
    {"UnknownType",
     [](const std::string& p) { WriteFile(p, WithByte(MakeTable(TwoFields(), 1), 32 + kFieldType, 'Q')); }, "T.DBF",
     ErrHeaderCorrupt},
    {"ReadOnlyVersionForWriting",
     [](const std::string& p) { WriteFile(p, WithByte(MakeTable(TwoFields(), 1), kVersion, 0x43)); }, "T.DBF",
     ErrReadOnlyTable},
    {"UnknownLanguageId50",
     [](const std::string& p) { WriteFile(p, WithByte(MakeTable(TwoFields(), 1), kLanguageId, 50)); }, "T.DBF",
     ErrBadLanguageDriver},
    // The session remembers that the open is given up when the memo file is missing.
    {"MemoFileMissingAndGivenUp",
     [](const std::string& p) {
       // The remembered answer takes the place of a question to the user. The test body sets it
       // back to 0 right after the open.
       WriteFile(p, MemoTable(kVersionDbt3));
       host::SetRememberedAnswers(host::CurrentSession(), kRememberedMemoAnswer | kMemoActionGiveUp);
     },
     "T.DBF", ErrMemoFileMissing, false},
    {"ForeignMemoFileMissing", [](const std::string& p) { WriteFile(p, MemoTable(kVersionForeignMemo)); }, "T.DBF",
     ErrMemoFileMissing, false},
    // No key, and no application to ask for a login.
    {"EncipheredWithoutLogin",
     [](const std::string& p) { WriteFile(p, WithByte(MakeTable(TwoFields(), 1), kCipherMark, 0xFF)); }, "T.DBF",
     ErrLoginCancelled},
};

class OpenFailure : public DbfFileTest, public ::testing::WithParamInterface<Failure> {};

// Looks for leftovers in each place an open can leave them: the two result pointers, the registry,
// the cache's parked objects and the lock manager's file count. A step that fails late has to undo
// the earlier ones.
TEST_P(OpenFailure, AnswersItsCodeAndLeavesNothingBehind) {
  const Failure& c = GetParam();
  std::string path = dir_.File(c.file);
  c.make(path);
  // The maker runs before this, so the last reported error can only come from the open itself.
  host::ClearReportedErrors();
  Open o;
  EXPECT_EQ(OpenTable(path, &o), c.result);
  // The session outlives the test, so the answer a maker may have set is taken back before a check
  // can end the test.
  host::SetRememberedAnswers(host::CurrentSession(), 0);
  EXPECT_EQ(o.file, nullptr);
  EXPECT_EQ(o.lock, nullptr);
  EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), 0u);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  EXPECT_EQ(g_driver.lockManager->fileCount, 0);
  // Reports for invalid names are not checked, nor are those that name the memo file instead of
  // the table.
  if (c.reportedWithPath && c.result != ErrInvalidFileName) {
    auto errors = host::ReportedErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().code, c.result);
    EXPECT_EQ(errors.back().text, path);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A child process plays the other program. Through the pipe ready it says that it has the file
// open, and it then blocks on done, so the file stays open while the parent tries both share
// modes.
TEST_F(DbfFileTest, ExclusiveOpenOfAFileAnotherProgramHasIsRefused) {
  std::string path = dir_.File("H.DBF");
  WriteFile(path, MakeTable(TwoFields(), 1));
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    uint16_t h = 0;
    char c = EngineFileOpen(path.c_str(), 64, &h, 0) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    // _exit ends the child at once; a normal return would run the rest of the parent's tests a
    // second time.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(OpenTable(path, nullptr, 1), ErrInUse);
  Open o;
  EXPECT_EQ(OpenTable(path, &o, 0), 0) << "a shared open is still possible";
  (void)!write(done[1], "x", 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// The version byte 0x43 allows reading only. An open for writing is refused even while a read-only
// object of the file exists.
TEST_F(DbfFileTest, ReadOnlyVersionOpensForReadingAndIsNeverParked) {
  std::string path = dir_.File("T.DBF");
  WriteFile(path, WithByte(MakeTable(TwoFields(), 2), kVersion, 0x43));
  Open a, b;
  ASSERT_EQ(OpenTable(path, &a, 1, 1), 0);
  EXPECT_EQ(a.file->readOnly, 1);
  EXPECT_EQ(OpenTable(path, &b, 1, 0), ErrReadOnlyTable);
  EXPECT_EQ(Read(a.file, 2), RecordImage(2, 19));
  uint32_t first = 0;
  EXPECT_EQ(a.file->ops->AppendRecords(a.file, 1, &first), ErrReadOnlyTable);
  uint8_t* rec = nullptr;
  // Fetching a record for update is still allowed; the refusal comes with the release that reports
  // a change. It does not count as a failure of the file, and the record reads as before.
  ASSERT_EQ(a.file->ops->GetRecordForUpdate(a.file, 1, &rec, 0), 0);
  EXPECT_EQ(a.file->ops->ReleaseRecord(a.file, 1), ErrReadOnlyTable);
  EXPECT_EQ(a.file->failed, 0);
  EXPECT_EQ(Read(a.file, 1), RecordImage(1, 19));
  ASSERT_EQ(Close(a), 0);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

// The tables are copied to a temporary directory, so that an open cannot change the fixtures
// themselves. One open must find the .DBT beside the table and the other the .FPT, each with its
// own memo kind.
TEST_F(DbfFileTest, PeerTablesGiveTheirLevelAndMemoForm) {
  testenv::TempDir fixtures;
  for (const char* name : {"PEOPLE3.DBF", "PEOPLE3.DBT", "FOX.DBF", "FOX.FPT"})
    WriteFile(fixtures.File(name), ReadFile(testenv::FixturesDir() + "/dbf/" + name));
  Open o;
  ASSERT_EQ(OpenTable(fixtures.File("PEOPLE3.DBF"), &o), 0);
  EXPECT_EQ(o.file->level, 3);
  EXPECT_EQ(o.file->fieldCount, 5);
  EXPECT_EQ(o.file->blobFieldCount, 1);
  EXPECT_EQ(o.file->recordCount, 5u);
  ASSERT_NE(o.file->memo, nullptr);
  // headerSize starts at 9 because the expected answer is 0; with a start value of 0 an unwritten
  // result would go unnoticed.
  uint16_t kind = 0, headerSize = 9, blockSize = 0;
  EXPECT_EQ(o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, &headerSize, &blockSize), 0);
  EXPECT_EQ(kind, kMemoKindLevel3);
  EXPECT_EQ(headerSize, 0);
  EXPECT_EQ(blockSize, 512);
  EXPECT_EQ(std::string(o.file->memoPath), fixtures.File("PEOPLE3.DBT"));
  Bytes r = Read(o.file, 2);
  EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 9), "Person 1");
  Open fox;
  ASSERT_EQ(OpenTable(fixtures.File("FOX.DBF"), &fox), 0);
  EXPECT_EQ(fox.file->level, 25);
  ASSERT_NE(fox.file->memo, nullptr);
  // Results the caller does not want are passed as null.
  EXPECT_EQ(fox.file->memo->ops->GetMemoInfo(fox.file->memo, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, kMemoKindFpt);
  EXPECT_EQ(std::string(fox.file->memoPath), fixtures.File("FOX.FPT"));
}

// A level-4 DBT file of one 512-byte block.
Bytes Dbt4File() {
  // One block of zeros with a few header values. The 512 at byte 20 is the block size the test
  // below expects back from GetMemoInfo.
  Bytes b(512, 0);
  StoreLe32(b.data(), 1);
  std::memcpy(b.data() + 8, "T", 1);
  StoreLe16(b.data() + 18, 0x0102);
  StoreLe16(b.data() + 20, 512);
  return b;
}

// Both tables carry the same version byte and the same form of memo file. Only the field type
// differs, and a binary field lifts the table from level 4 to level 5.
TEST_F(DbfFileTest, LevelFourAndFiveTablesOpenTheirLevelFourMemo) {
  struct Case {
    char letter;
    uint16_t level;
  };
  for (Case c : {Case{'M', 4}, Case{'B', 5}}) {
    std::string path = dir_.File(std::string("T") + c.letter + ".DBF");
    WriteFile(path, MemoTable(kVersionDbt4, c.letter));
    WriteFile(dir_.File(std::string("T") + c.letter + ".DBT"), Dbt4File());
    Open o;
    ASSERT_EQ(OpenTable(path, &o), 0) << c.letter;
    EXPECT_EQ(o.file->level, c.level) << c.letter;
    ASSERT_NE(o.file->memo, nullptr);
    uint16_t kind = 0, blockSize = 0;
    EXPECT_EQ(o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, &blockSize), 0);
    EXPECT_EQ(kind, kMemoKindLevel4);
    EXPECT_EQ(blockSize, 512);
  }
}

// Record 40 has 35 bytes in block 1 and 65 in block 2, so it cannot be handed out as one piece of
// a cached block. Reads and updates have to join the parts and divide them again, and its
// neighbours 39 and 41 must come through untouched.
TEST_P(DbfFileBoth, StraddlingRecordReadsAndUpdatesLikeTheFile) {
  std::string path = dir_.File("S.DBF");
  Bytes table = MakeTable(StraddlingFields(), 90);
  ASSERT_EQ(LoadLe16(table.data() + kHeaderLength), 161);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  DbfFile* f = o.file;
  EXPECT_EQ(Read(f, 39), Slice(table, 161 + 38 * 100, 100));
  EXPECT_EQ(Read(f, 40), Slice(table, 4061, 100));
  EXPECT_EQ(Read(f, 41), Slice(table, 4161, 100));

  Bytes changed(100, 'z');
  changed[0] = '*';
  // A read of another straddling record while record 40 is held for update leaves the
  // pending change alone.
  uint8_t* held = nullptr;
  ASSERT_EQ(f->ops->GetRecordForUpdate(f, 40, &held, 0), 0);
  std::memcpy(held, changed.data(), 100);
  // Record 81 has 31 bytes in block 2 and 69 in block 3. If both straddling records were joined in
  // one buffer, this read would overwrite the change that is still held.
  EXPECT_EQ(Read(f, 81), Slice(table, 161 + 80 * 100, 100));  // bytes 8161.. straddle blocks 2 and 3
  ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
  Rewrite(f, 41, RecordImage(7, 100));
  EXPECT_EQ(Read(f, 40), changed);
  // An unshared file may keep changes in the cache, so they are flushed before the test looks at
  // the disk.
  ASSERT_EQ(f->ops->Flush(f), 0);
  Bytes disk = ReadFile(path);
  EXPECT_EQ(Slice(disk, 4061, 100), changed);
  EXPECT_EQ(Slice(disk, 4161, 100), RecordImage(7, 100));
  EXPECT_EQ(Slice(disk, 3961, 100), Slice(table, 3961, 100));
  EXPECT_EQ(disk.size(), table.size());
  EXPECT_EQ(disk.back(), kEofByte);
}

// 19999 bytes of fields take 79 descriptors, so the header has 32 + 79 x 32 + 1 = 2561 bytes and
// record 2 starts at 22561. It ends at 42561, past the 32768-byte block; record 3 lies wholly in
// block 2. A record this long does not fit a 4096-byte block, hence the larger size.
TEST_P(DbfFileBoth, LongRecordsUseLargeBlocks) {
  std::string path = dir_.File("W.DBF");
  Bytes table = MakeTable(TextFields(19999), 3);
  uint16_t headerLength = LoadLe16(table.data() + kHeaderLength);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  DbfFile* f = o.file;
  EXPECT_EQ(f->cacheFile.blockSize, 32768);
  EXPECT_EQ(Read(f, 2), RecordImage(2, 20000));  // bytes 22561.. straddle blocks 1 and 2
  Rewrite(f, 2, RecordImage(9, 20000));
  Rewrite(f, 3, RecordImage(8, 20000));
  ASSERT_EQ(f->ops->Flush(f), 0);
  Bytes disk = ReadFile(path);
  EXPECT_EQ(Slice(disk, headerLength + 20000, 20000), RecordImage(9, 20000));
  EXPECT_EQ(Slice(disk, headerLength + 40000, 20000), RecordImage(8, 20000));
  EXPECT_EQ(disk.size(), table.size());
}

// AppendRecords makes room and answers the first new number; the contents come from the updates
// that follow. After the close the file must equal, byte for byte, a table built with five
// records, apart from the reserved bytes and today's date.
TEST_P(DbfFileBoth, AppendWritesTheRecordsTheEofByteAndTheHeader) {
  std::string path = dir_.File("A.DBF");
  Bytes table = MakeTable(TwoFields(), 3);
  table[12] = 0x5A;  // reserved bytes are kept as read
  table[30] = 0x77;
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  DbfFile* f = o.file;
  uint32_t first = 0;
  ASSERT_EQ(f->ops->AppendRecords(f, 2, &first), 0);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(f->recordCount, 5u);
  Rewrite(f, 4, RecordImage(4, 19));
  Rewrite(f, 5, RecordImage(5, 19));
  ASSERT_EQ(Close(o), 0);

  Bytes disk = ReadFile(path);
  Bytes expected = MakeTable(TwoFields(), 5);
  expected[12] = 0x5A;
  expected[30] = 0x77;
  Bytes today = Today();
  std::copy(today.begin(), today.end(), expected.begin() + kYear);
  EXPECT_EQ(disk, expected);
}

// The last two records are dropped before they are filled. The comparison covers the whole file,
// so the header's date and count must also be the old ones.
TEST_P(DbfFileBoth, DroppedAppendLeavesTheFileAsItWas) {
  std::string path = dir_.File("D.DBF");
  Bytes table = MakeTable(TwoFields(), 3);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  uint32_t first = 0;
  ASSERT_EQ(o.file->ops->AppendRecords(o.file, 2, &first), 0);
  ASSERT_EQ(o.file->ops->DropLastRecords(o.file, 2), 0);
  EXPECT_EQ(o.file->recordCount, 3u);
  ASSERT_EQ(Close(o), 0);
  EXPECT_EQ(ReadFile(path), table);
}

// Appends whose data end falls on, just before and just after the end of a 4096-byte block
// (header 65 bytes, one field): the file ends with exactly one 0x1A after the records.
TEST_P(DbfFileBoth, EndOfFileByteAtTheBlockBoundary) {
  // dataEnd is 65 + (records + 1) x (width + 1). The first row gives 65 + 139 x 29 = 4096, so the
  // end-of-file byte is the first byte of a new block. The second gives 65 + 130 x 31 = 4095, and
  // the byte just fits the old one.
  const struct {
    uint8_t width;     // of the one field: records of width + 1 bytes
    uint32_t records;  // before the append of one
    size_t dataEnd;    // after it
  } cases[] = {{28, 138, 4096}, {30, 129, 4095}, {30, 130, 4126}, {26, 300, 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "data ends at " << c.dataEnd);
    char name[16];
    // Each data end gets a file of its own, so no case meets the parked object of another.
    std::snprintf(name, sizeof name, "B%zu.DBF", c.dataEnd);
    std::string path = dir_.File(name);
    const uint16_t length = c.width + 1;
    std::vector<NewField> fields = {{"T", PhysCharacter, c.width, 0, 0}};
    Bytes table = MakeTable(fields, c.records);
    WriteFile(path, table);
    Open o;
    ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
    uint32_t first = 0;
    ASSERT_EQ(o.file->ops->AppendRecords(o.file, 1, &first), 0);
    Rewrite(o.file, first, RecordImage(first, length));
    ASSERT_EQ(o.file->ops->Flush(o.file), 0);
    Bytes disk = ReadFile(path);
    // One byte more than the data: neither a second end-of-file byte nor the rest of a cache block
    // may reach the disk.
    ASSERT_EQ(disk.size(), c.dataEnd + 1);
    EXPECT_EQ(Slice(disk, c.dataEnd - length, length), RecordImage(first, length));
    EXPECT_EQ(Slice(disk, 65, c.dataEnd - length - 65), Slice(table, 65, c.dataEnd - length - 65));
    EXPECT_EQ(disk[c.dataEnd], kEofByte);
    ASSERT_EQ(Close(o), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DbfFileBoth, ::testing::ValuesIn(kModes), ModeName);

// The file has 9000 bytes too many, and its end-of-file byte is overwritten. An exclusive open
// cuts it back to 97 + 3 x 19 + 1 = 155 bytes and restores that byte. A shared open must not,
// since another program may be adding those bytes at the moment.
TEST_F(DbfFileTest, ExclusiveOpenCutsAFileLongerThanItsRecords) {
  std::string path = dir_.File("C.DBF");
  Bytes table = MakeTable(TwoFields(), 3);
  Bytes longer = table;
  longer.back() = 'x';
  longer.resize(table.size() + 9000, 'y');
  WriteFile(path, longer);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);  // shared with other programs: left alone
  ASSERT_EQ(Close(o), 0);
  // Drops the parked object, so the next open looks at the file itself.
  EXPECT_EQ(EngineCacheReleaseClass(kCacheClassDbf), 0);
  EXPECT_EQ(ReadFile(path).size(), longer.size());
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  EXPECT_EQ(ReadFile(path), table);
}

TEST_F(DbfFileTest, ExclusiveOpenNeverExtendsAShortFileNorCutsAReadOnlyOne) {
  std::string path = dir_.File("S.DBF");
  Bytes shorter = MakeTable(TwoFields(), 300);
  // 5798 bytes shrink to 798, which leaves room for 36 whole records where the header counts 300.
  shorter.resize(shorter.size() - 5000);  // the header counts records the file lacks
  WriteFile(path, shorter);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  EXPECT_EQ(ReadFile(path), shorter);
  ASSERT_EQ(Close(o), 0);

  std::string readOnly = dir_.File("R.DBF");
  Bytes longer = WithByte(MakeTable(TwoFields(), 3), kVersion, 0x43);
  longer.resize(longer.size() + 9000, 'y');
  WriteFile(readOnly, longer);
  ASSERT_EQ(OpenTable(readOnly, &o, 1, 1), 0);
  EXPECT_EQ(o.file->readOnly, 1);
  EXPECT_EQ(ReadFile(readOnly), longer);
}

// The object was opened at three records, so the count in memory is out of date when the append
// starts. A shared append has to take the count from the file first; otherwise it would write its
// record over number 4.
TEST_F(DbfFileTest, SharedAppendStartsAfterAnotherProgramsRecords) {
  std::string path = dir_.File("P.DBF");
  WriteFile(path, MakeTable(TwoFields(), 3));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  ASSERT_TRUE(Is(o.file, SharedDbfOps));
  // Another program appends record 4.
  WriteFile(path, MakeTable(TwoFields(), 4));
  uint32_t first = 0;
  ASSERT_EQ(o.file->ops->AppendRecords(o.file, 1, &first), 0);
  EXPECT_EQ(first, 5u);
  Rewrite(o.file, 5, RecordImage(5, 19));
  Bytes disk = ReadFile(path);
  EXPECT_EQ(LoadLe32(disk.data() + kRecordCount), 5u) << "the first release writes the header";
  EXPECT_EQ(disk.size(), MakeTable(TwoFields(), 5).size());
  // From byte 97 + 3 x 19 = 154 on, 39 bytes: the other program's record 4, the new record 5 and
  // the end-of-file byte.
  EXPECT_EQ(Slice(disk, 97 + 3 * 19, 2 * 19 + 1), Slice(MakeTable(TwoFields(), 5), 97 + 3 * 19, 2 * 19 + 1));
  EXPECT_EQ(Read(o.file, 4), RecordImage(4, 19));
}

// Run in a child process forked before the parent opened the table, so that it has its own
// file object: waits for the parent's open, then appends one record and closes.
int AppendInChild(const std::string& path, int go) {
  // Each step has an exit code of its own, 10 to 18, so the code the parent receives tells which
  // one failed. Assertions would not do here, because their results stay in the child's memory.
  char byte = 0;
  if (read(go, &byte, 1) != 1) return 10;
  DbfFile* f = nullptr;
  TableLock* lock = nullptr;
  uint16_t production = 0;
  if (OpenDbfFile(path.c_str(), 0, 0, &f, &production, &lock, 0, nullptr) != 0) return 11;
  if (f->recordCount != 3) return 12;
  uint32_t first = 0;
  if (f->ops->AppendRecords(f, 1, &first) != 0 || first != 4) return 13;
  uint8_t* rec = nullptr;
  if (f->ops->GetRecordForUpdate(f, first, &rec, 0) != 0) return 14;
  // The image of record 40 goes into record 4, so the parent can tell this record from one it
  // wrote itself.
  Bytes image = RecordImage(40, f->recordLength);
  std::memcpy(rec, image.data(), image.size());
  if (f->ops->ReleaseRecord(f, 1) != 0) return 15;
  // The update ends while the lock holder is still held. The parent goes on only after this
  // process has exited.
  if (f->ops->EndSharedUpdate(f) != 0) return 16;
  lock->ops->Release(lock);
  if (f->ops->Close(f) != 0) return 17;
  return EngineCacheReleaseClass(kCacheClassDbf) == 0 ? 0 : 18;
}

TEST_F(DbfFileTest, SharedAppendOfTwoProcessesKeepsBothRecords) {
  std::string path = dir_.File("Q.DBF");
  WriteFile(path, MakeTable(TwoFields(), 3));
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // The fork comes before the open, so the child does not inherit a copy of the parent's file
  // object.
  pid_t child = fork();
  if (child == 0) _exit(AppendInChild(path, go[0]));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  DbfFile* f = o.file;
  ASSERT_TRUE(Is(f, SharedDbfOps));
  // Reading record 3 puts the old end of the data into the parent's cache. If that copy were still
  // used for the append, writing it back would wipe out the child's record 4.
  EXPECT_EQ(Read(f, 3), RecordImage(3, 19));  // the block holding the end of the data is cached
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(go[0]);
  close(go[1]);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  uint32_t first = 0;
  ASSERT_EQ(f->ops->AppendRecords(f, 1, &first), 0);
  EXPECT_EQ(first, 5u);
  Rewrite(f, 5, RecordImage(50, 19));
  ASSERT_EQ(f->ops->EndSharedUpdate(f), 0);
  EXPECT_EQ(Read(f, 4), RecordImage(40, 19));
  Bytes disk = ReadFile(path);
  // The expected file is put together by hand: three original records, then the images 40 and 50
  // as records 4 and 5, one end-of-file byte, the new count and today's date.
  Bytes expected = MakeTable(TwoFields(), 3);
  expected.pop_back();
  for (uint32_t n : {40u, 50u}) {
    Bytes r = RecordImage(n, 19);
    expected.insert(expected.end(), r.begin(), r.end());
  }
  expected.push_back(kEofByte);
  StoreLe32(expected.data() + kRecordCount, 5);
  Bytes today = Today();
  std::copy(today.begin(), today.end(), expected.begin() + kYear);
  EXPECT_EQ(disk, expected);
}

// The release writes the record through, but the date is stamped and the cached blocks are dropped
// only by EndSharedUpdate. From then on a read has to go back to the file.
TEST_F(DbfFileTest, EndOfASharedUpdateStampsTheDateAndForgetsCachedBlocks) {
  std::string path = dir_.File("E.DBF");
  Bytes table = MakeTable(TwoFields(), 2);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  DbfFile* f = o.file;
  EXPECT_EQ(Read(f, 2), RecordImage(2, 19));
  Rewrite(f, 1, RecordImage(8, 19));
  EXPECT_EQ(ReadFile(path)[kYear], table[kYear]) << "the date waits for the end of the update";
  ASSERT_EQ(f->ops->EndSharedUpdate(f), 0);
  Bytes disk = ReadFile(path);
  Bytes today = Today();
  EXPECT_EQ(Slice(disk, kYear, 3), today);
  EXPECT_EQ(f->dataDirty, 0);
  // Another program changes record 2; the cache no longer holds the old copy.
  Bytes other = table;
  std::copy(today.begin(), today.end(), other.begin() + kYear);
  Bytes r1 = RecordImage(8, 19), r2 = RecordImage(3, 19);
  std::copy(r1.begin(), r1.end(), other.begin() + 97);
  std::copy(r2.begin(), r2.end(), other.begin() + 97 + 19);
  WriteFile(path, other);
  EXPECT_EQ(Read(f, 2), r2);
  EXPECT_EQ(Read(f, 1), r1);
}

// A new count is accepted, but a NAME of 12 makes records of 21 bytes where the object knows 19.
// Its record positions would then all be wrong, so the refresh answers an error and the object
// refuses further reads.
TEST_F(DbfFileTest, CountRefreshRefusesAChangedGeometry) {
  std::string path = dir_.File("Q.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  WriteFile(path, MakeTable(TwoFields(), 6));
  uint32_t count = 0;
  ASSERT_EQ(o.file->ops->RefreshRecordCount(o.file, &count), 0);
  EXPECT_EQ(count, 6u);
  WriteFile(path, MakeTable({{"NAME", PhysCharacter, 12, 0, 0}, {"AMOUNT", PhysNumeric, 8, 2, 0}}, 6));
  EXPECT_EQ(o.file->ops->RefreshRecordCount(o.file, &count), ErrFileCorrupt);
  uint8_t* rec = nullptr;
  EXPECT_EQ(o.file->ops->ReadRecord(o.file, 1, &rec), ErrFileUnusable);
}

// The second path contains ./sub/.., although the test creates no such directory, and must still
// lead to the same object. The object stays registered until the second close, which takes it out
// of the registry and parks it; the next open brings it back with a use count of 1.
TEST_F(DbfFileTest, OpensOfOnePathShareOneObjectAndParkAtTheLastClose) {
  std::string path = dir_.File("R.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  // Last written long ago: the parked object's blocks can be trusted at the reopen.
  ASSERT_TRUE(testenv::SetFileTimes(path));
  Open a, b, c;
  ASSERT_EQ(OpenTable(path, &a), 0);
  ASSERT_EQ(OpenTable(dir_.path() + "/./sub/../R.DBF", &b), 0);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.file->useCount, 2);
  EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), reinterpret_cast<uintptr_t>(a.file));
  // Kept apart, because Close sets the pointers in its argument to null.
  DbfFile* f = a.file;
  ASSERT_EQ(Close(a), 0);
  EXPECT_EQ(Read(f, 2), RecordImage(2, 19));
  ASSERT_EQ(Close(b), 0);
  EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), 0u);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), f);
  ASSERT_EQ(OpenTable(path, &c), 0);
  EXPECT_EQ(c.file, f) << "a reopen takes the parked object back";
  EXPECT_EQ(c.file->useCount, 1);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

// Neither spelling is the one on disk. Both must reach a single object, registered so that the
// name on disk finds it; two objects for one file would each cache blocks and count records on
// their own.
TEST_F(DbfFileTest, SpellingsInAnotherLetterCaseShareTheObjectOfTheFile) {
  std::string path = dir_.File("Mixed.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open a, b;
  ASSERT_EQ(OpenTable(dir_.path() + "/MIXED.DBF", &a), 0);
  ASSERT_EQ(OpenTable(dir_.path() + "/mixed.dbf", &b), 0);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.file->useCount, 2);
  EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), reinterpret_cast<uintptr_t>(a.file));
  ASSERT_EQ(Close(a), 0);
  ASSERT_EQ(Close(b), 0);
}

// A parked object keeps the strategy of the mode it was opened in. An open in the other mode must
// not take it back unchanged, and the old one may not stay parked beside the new one.
TEST_F(DbfFileTest, ParkedInAnotherShareModeIsOpenedAfresh) {
  std::string path = dir_.File("M.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  ASSERT_EQ(Close(o), 0);
  ASSERT_NE(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  EXPECT_EQ(o.file->shareMode, 1);
  EXPECT_TRUE(Is(o.file, ExclusiveDbfOps));
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

// The flags are set in the object and WriteTagFlags carries them to the file. The whole file is
// compared, so two bytes may differ from the original and the date is not one of them.
TEST_F(DbfFileTest, TagFlagsReachHeaderAndDescriptors) {
  for (uint16_t mode : {1, 0}) {
    std::string path = dir_.File(mode ? "G1.DBF" : "G0.DBF");
    Bytes table = MakeTable(TwoFields(), 1);
    WriteFile(path, table);
    Open o;
    ASSERT_EQ(OpenTable(path, &o, mode), 0);
    DbfFile* f = o.file;
    f->hasProductionIndex = 1;
    f->tagFlags[1] = 1;
    ASSERT_EQ(f->ops->WriteTagFlags(f, 0), 0);
    ASSERT_EQ(Close(o), 0);
    Bytes disk = ReadFile(path);
    Bytes expected = table;
    expected[kProductionFlag] = 1;
    // 32 bytes of header and 32 of the first descriptor lead to the descriptor of field 1.
    expected[32 + 32 + kFieldTagFlag] = 1;
    EXPECT_EQ(disk, expected) << mode;
  }
}

// The production flag alone makes this a level 4 table, and its header has no language id. Writing
// the tag flags with 1 as second argument fills in the id of the default driver the table was
// opened with.
TEST_F(DbfFileTest, TagFlagWriteStoresTheLanguageIdAboveLevelThree) {
  std::string path = dir_.File("L.DBF");
  WriteFile(path, WithByte(MakeTable(TwoFields(), 1), kProductionFlag, 1));
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  ASSERT_EQ(o.file->level, 4);
  uint16_t id = 0;
  ASSERT_EQ(EngineLdGetId(g_driver.langDriver, &id), 0);
  ASSERT_EQ(o.file->ops->WriteTagFlags(o.file, 1), 0);
  ASSERT_EQ(Close(o), 0);
  EXPECT_EQ(ReadFile(path)[kLanguageId], id);
}

// The same file is refused as an ordinary table and accepted as a temporary one. A byte field
// keeps its 12 bytes in logical form, without the NUL that a character field gets. The last close
// removes the file, so the object must not be parked for a reopen.
TEST_F(DbfFileTest, TemporaryTableTakesByteFieldsAndIsDeletedAtItsLastClose) {
  std::string path = dir_.File("TEMP000.DBF");
  std::vector<NewField> fields = {{"KEY", PhysBytes, 12, 0, 0}, {"RECNO", PhysNumeric, 10, 0, 0}};
  WriteFile(path, MakeTable(fields, 2));
  Open o;
  EXPECT_EQ(OpenTable(path, &o, 1, 0, 0), ErrHeaderCorrupt) << "byte fields only in temporary tables";
  ASSERT_EQ(OpenTable(path, &o, 1, 0, 1), 0);
  EXPECT_EQ(o.file->temporary, 1);
  EXPECT_EQ(o.file->nativeDescs[0].type, PhysBytes);
  EXPECT_EQ(o.file->logicalDescs[0].length, 12);
  Rewrite(o.file, 1, RecordImage(9, 23));
  ASSERT_EQ(Close(o), 0);
  EXPECT_FALSE(EngineFileExists(path.c_str()));
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

// Adding 5 again succeeds without taking a place, so the list stays at 24 and the value 25 finds
// no room. Removing 3 moves the later values down: index 2 then holds 4, the freed last place is
// 0, and 25 fits.
TEST_F(DbfFileTest, WatchListHoldsTwentyFourDistinctValues) {
  std::string path = dir_.File("W.DBF");
  WriteFile(path, MakeTable(TwoFields(), 1));
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  DbfFile* f = o.file;
  for (uintptr_t v = 1; v <= 24; ++v) ASSERT_EQ(f->ops->AddWatch(f, v), 0);
  EXPECT_EQ(f->ops->AddWatch(f, 5), 0);
  EXPECT_EQ(f->watchCount, 24);
  EXPECT_EQ(f->ops->AddWatch(f, 25), ErrNoMemory);
  EXPECT_EQ(f->ops->RemoveWatch(f, 3), 0);
  EXPECT_EQ(f->watchCount, 23);
  EXPECT_EQ(f->watchList[2], 4u);
  EXPECT_EQ(f->watchList[23], 0u);
  EXPECT_EQ(f->ops->AddWatch(f, 25), 0);
}

// The object stays open under its new name, so what was derived from the old path has to follow:
// registry entry, short name and memo path. The lock holder must have the same file handle as the
// object, or it would lock through a handle that is no longer in use.
TEST_F(DbfFileTest, RenameMovesTableMemoRegistryAndLocks) {
  std::string path = dir_.File("OLD.DBF");
  WriteFile(path, MemoTable(kVersionDbt4));
  WriteFile(dir_.File("OLD.DBT"), Dbt4File());
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  std::string to = dir_.File("NEW.DBF");
  ASSERT_EQ(o.file->ops->Rename(o.file, to.c_str(), 0), 0);
  EXPECT_FALSE(EngineFileExists(path.c_str()));
  EXPECT_TRUE(EngineFileExists(to.c_str()));
  EXPECT_TRUE(EngineFileExists(dir_.File("NEW.DBT").c_str()));
  EXPECT_EQ(XBFINDOBJ(to.c_str(), kRegistryDbfFile), reinterpret_cast<uintptr_t>(o.file));
  EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), 0u);
  EXPECT_EQ(o.lock->file->fileHandle, o.file->fileHandle);
  EXPECT_STREQ(o.file->name, "NEW");
  EXPECT_EQ(std::string(o.file->memoPath), dir_.File("NEW.DBT"));
  EXPECT_EQ(Read(o.file, 1), RecordImage(1, 21));
}

// One target already exists and the other lies in a directory that does not. After each failure
// the object must be back in full working order, so the loop reads, writes and checks path,
// registry and lock handle before it tries the next target.
TEST_F(DbfFileTest, FailedRenameKeepsTheTableUsableUnderItsName) {
  std::string path = dir_.File("KEEP.DBF");
  Bytes table = MakeTable(TwoFields(), 2);
  WriteFile(path, table);
  std::string taken = dir_.File("TAKEN.DBF");
  WriteFile(taken, Bytes{'t'});
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  for (const std::string& to : {taken, dir_.File("NO/SUCH/DIR/T.DBF")}) {
    SCOPED_TRACE(to);
    EXPECT_NE(o.file->ops->Rename(o.file, to.c_str(), 0), 0);
    EXPECT_EQ(o.file->failed, 0);
    EXPECT_EQ(std::string(o.file->path), path);
    EXPECT_EQ(XBFINDOBJ(path.c_str(), kRegistryDbfFile), reinterpret_cast<uintptr_t>(o.file));
    EXPECT_EQ(o.lock->file->fileHandle, o.file->fileHandle);
    EXPECT_EQ(Read(o.file, 2), RecordImage(2, 19));
    Rewrite(o.file, 1, RecordImage(7, 19));
  }
  EXPECT_EQ(ReadFile(taken), Bytes{'t'}) << "an existing target is never replaced";
  ASSERT_EQ(Close(o), 0);
  EXPECT_EQ(Slice(ReadFile(path), 97, 19), RecordImage(7, 19));
}

// The caller gives up its lock holder before the change and receives a new, exclusive one from it.
// Object and file stay the same; only the ops table and the holder are exchanged.
TEST_F(DbfFileTest, ShareModeChangeSwapsStrategyAndHolder) {
  std::string path = dir_.File("X.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  ASSERT_TRUE(Is(o.file, SharedDbfOps));
  o.lock->ops->Release(o.lock);
  // TearDown releases what opens_ holds. The old holder is taken out, so that it is not released
  // twice if a check ends the test here, and the new one is entered below.
  opens_.back().lock = nullptr;
  TableLock* lock = nullptr;
  ASSERT_EQ(o.file->ops->ChangeShareMode(o.file, &lock, 1), 0);
  ASSERT_NE(lock, nullptr);
  opens_.back().lock = lock;
  EXPECT_EQ(o.file->shareMode, 1);
  EXPECT_TRUE(Is(o.file, ExclusiveDbfOps));
  EXPECT_EQ(lock->exclusive, 1);
  EXPECT_EQ(lock->file->fileHandle, o.file->fileHandle);
  EXPECT_EQ(Read(o.file, 2), RecordImage(2, 19));
}

// Block 1 holds the 97-byte header as well as the first records. The shared flag write changes the
// file after that block was cached. If the old copy survived the change of mode, the update of
// record 1 would write it back and undo the flag.
TEST_F(DbfFileTest, TagFlagsWrittenWhileSharedSurviveTheChangeToExclusive) {
  std::string path = dir_.File("Y.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  DbfFile* f = o.file;
  EXPECT_EQ(Read(f, 1), RecordImage(1, 19));  // block 1 is now cached
  f->tagFlags[0] = 1;
  ASSERT_EQ(f->ops->WriteTagFlags(f, 0), 0);
  o.lock->ops->Release(o.lock);
  opens_.back().lock = nullptr;
  TableLock* lock = nullptr;
  ASSERT_EQ(f->ops->ChangeShareMode(f, &lock, 1), 0);
  opens_.back().lock = lock;
  Rewrite(f, 1, RecordImage(5, 19));
  ASSERT_EQ(f->ops->Flush(f), 0);
  Bytes disk = ReadFile(path);
  EXPECT_EQ(disk[32 + kFieldTagFlag], 1);
  EXPECT_EQ(Slice(disk, 97, 19), RecordImage(5, 19));
}

// Record 100 starts at byte 161 + 99 x 100 = 10061, in block 3, which the cut to 8192 bytes has
// removed. In an exclusively opened file that is damage, so the object then refuses even record 1,
// whose block still exists.
TEST_F(DbfFileTest, ShortReadOfAnInnerBlockMakesTheFileUnusable) {
  std::string path = dir_.File("F.DBF");
  Bytes table = MakeTable(StraddlingFields(), 200);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  table.resize(8192);  // blocks 3..5 are gone while the file is open
  WriteFile(path, table);
  host::ClearReportedErrors();
  uint8_t* rec = nullptr;
  EXPECT_EQ(o.file->ops->ReadRecord(o.file, 100, &rec), ErrReadFailed);
  EXPECT_EQ(o.file->ops->ReadRecord(o.file, 1, &rec), ErrFileUnusable);
  EXPECT_EQ(o.file->ops->GetRecordForUpdate(o.file, 1, &rec, 0), ErrFileUnusable);
  auto errors = host::ReportedErrors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().code, ErrReadFailed);
  EXPECT_EQ(errors.back().text, path);
}

// A header that counts more records than the file holds: the records a reader may take are the
// whole ones the file holds, the header keeps its count, and nothing of the file is changed.
TEST_P(DbfFileBoth, RecordsPastTheFileEndAreNoRecords) {
  std::string path = dir_.File("S.DBF");
  Bytes table = MakeTable(TwoFields(), 5);
  const size_t headerLength = 97;
  // 97 + 57 + 7 = 161 bytes. The count in use becomes 3, while the header image in memory keeps
  // the count it was read with.
  table.resize(headerLength + 3 * 19 + 7);  // 3 whole records and part of the fourth
  StoreLe32(table.data() + kRecordCount, 80000000);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  DbfFile* f = o.file;
  EXPECT_EQ(f->recordCount, 3u);
  EXPECT_EQ(LoadLe32(f->header + kRecordCount), 80000000u);
  uint32_t count = 0;
  ASSERT_EQ(f->ops->RefreshRecordCount(f, &count), 0);
  EXPECT_EQ(count, 3u);
  for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ(Read(f, n), RecordImage(n, 19)) << n;
  uint8_t* rec = nullptr;
  // The strategies answer differently: an exclusive open takes the number for the caller's error,
  // a shared one for the end of the table, which another program may move.
  const Result beyond = GetParam().shareMode == 1 ? ErrInvalidParameter : ErrEndOfTable;
  for (uint32_t n : {4u, 5u, 80000000u}) EXPECT_EQ(f->ops->ReadRecord(f, n, &rec), beyond) << n;
  EXPECT_EQ(f->failed, 0);
  // Appending after the header's count would make records of bytes that were never written.
  uint32_t first = 0;
  EXPECT_EQ(f->ops->AppendRecords(f, 1, &first), ErrFileCorrupt);
  // A record it holds may change; the block written back stops at the records it holds.
  Rewrite(f, 2, RecordImage(9, 19));
  ASSERT_EQ(Close(o), 0);
  Bytes disk = ReadFile(path);
  // Starts from the damaged table, so its wrong count and the 7 bytes of the fourth record must
  // survive. Only record 2, at byte 97 + 19, and the date change, and no end-of-file byte is
  // added.
  Bytes expected = table;
  Bytes changed = RecordImage(9, 19);
  std::copy(changed.begin(), changed.end(), expected.begin() + static_cast<long>(headerLength + 19));
  Bytes today = Today();
  std::copy(today.begin(), today.end(), expected.begin() + kYear);
  EXPECT_EQ(disk, expected);
}

// Another program cuts a shared file while it is read: the records past the cut are not there,
// never blank records, and the records before it still are.
TEST_F(DbfFileTest, SharedFileCutWhileReadEndsAtTheCut) {
  std::string path = dir_.File("C.DBF");
  Bytes table = MakeTable(StraddlingFields(), 200);  // 161 + 200 x 100 bytes: five blocks
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  DbfFile* f = o.file;
  ASSERT_TRUE(Is(f, SharedDbfOps));
  EXPECT_EQ(Read(f, 1), RecordImage(1, 100));
  // 12211 bytes remain. Record 121 would run from 12161 to 12261, so the cut goes through its
  // middle, inside block 3.
  table.resize(161 + 120 * 100 + 50);  // 120 whole records and half of the 121st
  WriteFile(path, table);
  // Without this the reads could be answered from blocks cached before the cut.
  EngineCacheDropFile(f->cacheKey);
  uint8_t* rec = nullptr;
  EXPECT_EQ(f->ops->ReadRecord(f, 121, &rec), ErrEndOfTable) << "the read of its block finds the cut";
  EXPECT_EQ(Read(f, 120), RecordImage(120, 100));
  EXPECT_EQ(f->ops->ReadRecord(f, 200, &rec), ErrEndOfTable);
  // The shortened count replaces the 200 known from the open. In contrast to the exclusive case
  // the object does not count as failed, so it can pick up the longer file below.
  EXPECT_EQ(f->recordCount, 120u);
  EXPECT_EQ(f->failed, 0);
  // The other program writes the records again: they are there once more.
  WriteFile(path, MakeTable(StraddlingFields(), 200));
  EXPECT_EQ(Read(f, 200), RecordImage(200, 100));
  EXPECT_EQ(f->recordCount, 200u);
}

// Run in a child process whose files may not grow past the table's size: the block write of the
// appended records fails.
int FailedBlockWriteInChild(const std::string& path) {
  // Going past the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write returns an error and the code under test gets to see it.
  signal(SIGXFSZ, SIG_IGN);
  Bytes before = ReadFile(path);
  // The limit is the present size of 362 bytes, so the file may be rewritten but not grow. It
  // holds for the whole process and cannot be raised again without privilege, which is why this
  // runs in a child.
  rlimit limit{before.size(), before.size()};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
  DbfFile* f = nullptr;
  TableLock* lock = nullptr;
  uint16_t production = 0;
  if (OpenDbfFile(path.c_str(), 0, 1, &f, &production, &lock, 0, nullptr) != 0) return 11;
  uint32_t first = 0;
  // The append itself must succeed: the new records, some 30000 bytes, stay in the cache at first,
  // and the failure comes with the block write.
  if (f->ops->AppendRecords(f, 300, &first) != 0) return 12;
  for (uint32_t n = first; n < first + 300; ++n) {
    uint8_t* rec = nullptr;
    // A block may have to be written before the loop is done. The object then refuses more
    // records, and the loop stops without hiding the result, which Flush must still report.
    if (f->ops->GetRecordForUpdate(f, n, &rec, 0) != 0) break;
    std::memset(rec, 'q', f->recordLength);
    f->ops->ReleaseRecord(f, 1);
  }
  host::ClearReportedErrors();
  if (f->ops->Flush(f) != ErrWriteFailed) return 13;
  if (!f->failed) return 14;
  uint8_t* rec = nullptr;
  if (f->ops->ReadRecord(f, 1, &rec) != ErrFileUnusable) return 15;
  auto errors = host::ReportedErrors();
  if (errors.empty() || errors.back().code != ErrWriteFailed || errors.back().text != path) return 16;
  return 0;
}

TEST_F(DbfFileTest, FailedBlockWriteIsReportedAndMakesTheFileUnusable) {
  std::string path = dir_.File("K.DBF");
  WriteFile(path, MakeTable(StraddlingFields(), 2));
  pid_t child = fork();
  // The child reports through its exit code, 0 for success and 10 to 16 for the step that went
  // wrong, and leaves by _exit so that it runs none of the parent's cleanup.
  if (child == 0) _exit(FailedBlockWriteInChild(path));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file object that met a failed write answers ErrFileUnusable while it lives, and is not kept
// for the next open, which reads the file afresh.
TEST_F(DbfFileTest, AnObjectThatFailedIsNotKeptForTheNextOpen) {
  std::string path = dir_.File("W.DBF");
  WriteFile(path, MakeTable(TwoFields(), 2));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 0), 0);
  ASSERT_EQ(o.file->unshared, 0) << "a shared file writes each record through";
  uint8_t* rec = nullptr;
  ASSERT_EQ(o.file->ops->GetRecordForUpdate(o.file, 1, &rec, 0), 0);
  rec[1] = 'Z';
  host::FailWritesAfter("w.dbf", 3);
  EXPECT_EQ(o.file->ops->ReleaseRecord(o.file, 1), ErrWriteFailed);
  // From here on writing would work again, so the refusal of the next read comes from the state
  // the object kept, not from a new failure.
  host::ClearWriteFailure();
  EXPECT_EQ(o.file->ops->ReadRecord(o.file, 2, &rec), ErrFileUnusable);
  // The result is not checked: what counts is that the failed object is not parked, so the open
  // below starts with a new one.
  Close(o);
  Open again;
  ASSERT_EQ(OpenTable(path, &again, 0), 0);
  EXPECT_NE(again.file, nullptr);
  ASSERT_EQ(again.file->ops->ReadRecord(again.file, 2, &rec), 0);
  EXPECT_EQ(again.file->failed, 0);
}

TEST_F(DbfFileTest, APeerReadsWhatWasAppended) {
  // The test needs an interpreter at this path and, further down, the dbfread module. Without
  // either it is skipped; another failure of the script counts as a failure of the test.
  if (!EngineFileExists("/usr/bin/python3")) GTEST_SKIP() << "no peer reader";
  std::string path = dir_.File("PEER.DBF");
  Bytes table = MakeTable(TwoFields(), 0);
  WriteFile(path, table);
  Open o;
  ASSERT_EQ(OpenTable(path, &o), 0);
  uint32_t first = 0;
  ASSERT_EQ(o.file->ops->AppendRecords(o.file, 2, &first), 0);
  Rewrite(o.file, 1, Bytes{' ', 'A', 'L', 'P', 'H', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '1', '2', '.', '5', '0'});
  Rewrite(o.file, 2,
          Bytes{'*', 'B', 'E', 'T', 'A', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '-', '3', '.', '2', '5'});
  // The close brings the records, the count and the end-of-file byte to the disk before the other
  // program opens the file.
  ASSERT_EQ(Close(o), 0);
  std::string out = dir_.File("peer.txt");
  std::string command =
      "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1], load=True); "
      "print([(r['NAME'], r['AMOUNT']) for r in t.records], [r['NAME'] for r in t.deleted])\" " +
      path + " > " + out + " 2>&1";
  int status = std::system(command.c_str());
  Bytes text = ReadFile(out);
  std::string s(text.begin(), text.end());
  if (status != 0 && s.find("No module named") != std::string::npos) GTEST_SKIP() << s;
  ASSERT_EQ(status, 0) << s;
  // The second record starts with *, so the reader lists BETA among the deleted records. 12.50 is
  // read as a number and printed as 12.5.
  EXPECT_EQ(s, "[('ALPHA', 12.5)] ['BETA']\n");
}

}  // namespace
