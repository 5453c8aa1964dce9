// Parked DBF file objects: at the last close an object gives its files back (other programs may
// then open the table exclusively) and keeps its blocks; a reopen takes it back only when the
// path still names the same file, unchanged, and otherwise reads the file afresh.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "dbf_file_fixture.h"
#include "engine/binding.h"
#include "file_times.h"
#include "sessions.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/memo/memo_file.h"

namespace dbf_parking_test {
namespace {

using namespace dbftest;
using namespace dbf;

std::vector<NewField> TwoFields() { return {{"NAME", PhysCharacter, 10, 0, 0}, {"AMOUNT", PhysNumeric, 8, 2, 0}}; }

Bytes Read(DbfFile* f, uint32_t n) {
  uint8_t* rec = nullptr;
  EXPECT_EQ(f->ops->ReadRecord(f, n, &rec), 0);
  return rec ? Bytes(rec, rec + f->recordLength) : Bytes{};
}

// Whether the cache holds any of the file's blocks.
bool HoldsBlocks(const DbfFile* f) {
  for (uint32_t block = 1; block <= f->cacheFile.blockCount; ++block)
    if (EngineCacheFindBlock(f->cacheKey, block)) return true;
  return false;
}

// A table of two records.
Bytes TwoRecords() { return MakeTable(TwoFields(), 2); }

struct Mode {
  const char* name;
  uint16_t shareMode;
};
const Mode kModes[] = {{"Exclusive", 1}, {"Shared", 0}};
std::string ModeName(const ::testing::TestParamInfo<Mode>& info) { return info.param.name; }

class DbfParking : public DbfFileTest, public ::testing::WithParamInterface<Mode> {
 protected:
  // Writes the table, opens it, reads its records and closes it again: it is parked then.
  std::string Park(const std::string& name, const Bytes& table) {
    const std::string path = dir_.File(name);
    WriteFile(path, table);
    EXPECT_TRUE(testenv::SetFileTimes(path));
    Open o;
    EXPECT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
    if (!o.file) return path;
    for (uint32_t n = 1; n <= o.file->recordCount; ++n) Read(o.file, n);
    EXPECT_EQ(Close(o), 0);
    EXPECT_NE(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
    return path;
  }
};

TEST_P(DbfParking, AnUntouchedTableComesBackAsItWasParked) {
  const std::string path = Park("U.DBF", TwoRecords());
  auto* parked = static_cast<DbfFile*>(EngineCacheFindParked(path.c_str(), kCacheClassDbf));
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(parked->fileHandle, 0);
  EXPECT_TRUE(HoldsBlocks(parked));
  Open o;
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  EXPECT_EQ(o.file, parked);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  // A file the cache owns finds its blocks again; a shared one forgets them, since another
  // program may have written while it was open.
  EXPECT_EQ(HoldsBlocks(o.file), GetParam().shareMode == 1);
  EXPECT_EQ(Read(o.file, 2), RecordImage(2, 19));
}

TEST_P(DbfParking, AParkedTableGivesBackItsShareLock) {
  const std::string path = Park("S.DBF", TwoRecords());
  const int held = testenv::HoldExclusively(path);
  ASSERT_GE(held, 0) << "the parked object still holds the table open";
  Open o;
  EXPECT_EQ(OpenTable(path, &o, GetParam().shareMode), ErrInUse);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  close(held);
  ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
  EXPECT_EQ(Read(o.file, 1), RecordImage(1, 19));
  // Taken back, the object holds the share lock again.
  EXPECT_LT(testenv::HoldExclusively(path), 0);
}

// Another program's change of a parked table, and what a reopen then reads.
struct Change {
  const char* name;
  std::function<void(const std::string& path)> apply;
  Bytes expected;  // the table's bytes after the change
};

// Record 2 of TwoRecords with another name; the header stays as it was.
Bytes RecordChanged() {
  Bytes b = TwoRecords();
  const uint16_t headerLength = LoadLe16(b.data() + kHeaderLength);
  std::memcpy(b.data() + headerLength + 19 + 1, "CHANGED   ", 10);
  return b;
}

Bytes OtherFields() {
  return MakeTable({{"CODE", PhysCharacter, 4, 0, 0}, {"NAME", PhysCharacter, 20, 0, 0}, {"X", PhysLogical, 1, 0, 0}},
                   3);
}

void Replace(const std::string& path, const Bytes& bytes) {
  const std::string other = path + ".new";
  WriteFile(other, bytes);
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
}

const Change kChanges[] = {
    // Copied over with its times kept: only the change time and the records tell.
    {"RecordRewrittenTimesKept",
     [](const std::string& p) {
       WriteFile(p, RecordChanged());
       ASSERT_TRUE(testenv::SetFileTimes(p));
     },
     RecordChanged()},
    {"RecordsAppended", [](const std::string& p) { WriteFile(p, MakeTable(TwoFields(), 5)); },
     MakeTable(TwoFields(), 5)},
    {"Packed", [](const std::string& p) { WriteFile(p, MakeTable(TwoFields(), 1)); }, MakeTable(TwoFields(), 1)},
    {"Restructured", [](const std::string& p) { WriteFile(p, OtherFields()); }, OtherFields()},
    {"ReplacedByAnotherFile", [](const std::string& p) { Replace(p, RecordChanged()); }, RecordChanged()},
};

class DbfParkingChange : public DbfParking {};

TEST_P(DbfParkingChange, AChangedTableIsReadAfresh) {
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    const std::string path = Park(std::string(c.name) + ".DBF", TwoRecords());
    c.apply(path);
    Open o;
    ASSERT_EQ(OpenTable(path, &o, GetParam().shareMode), 0);
    const uint16_t headerLength = LoadLe16(c.expected.data() + kHeaderLength);
    const uint16_t recordLength = LoadLe16(c.expected.data() + kRecordLength);
    const uint32_t count = LoadLe32(c.expected.data() + kRecordCount);
    EXPECT_EQ(o.file->fieldCount, (headerLength - 33) / 32);
    EXPECT_EQ(o.file->recordLength, recordLength);
    EXPECT_EQ(o.file->recordCount, count);
    for (uint32_t n = 1; n <= count; ++n) {
      const size_t at = headerLength + static_cast<size_t>(n - 1) * recordLength;
      EXPECT_EQ(Read(o.file, n), Bytes(c.expected.begin() + at, c.expected.begin() + at + recordLength)) << n;
    }
    EXPECT_EQ(Close(o), 0);
  }
}

TEST_P(DbfParking, ADeletedTableIsNotFound) {
  const std::string path = Park("D.DBF", TwoRecords());
  ASSERT_EQ(unlink(path.c_str()), 0);
  Open o;
  EXPECT_EQ(OpenTable(path, &o, GetParam().shareMode), ErrTableNotFound);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, DbfParking, ::testing::ValuesIn(kModes), ModeName);
INSTANTIATE_TEST_SUITE_P(Modes, DbfParkingChange, ::testing::ValuesIn(kModes), ModeName);

// The times of a file written a moment before its object was parked cannot show a change made
// in the same moment: an object that kept the file's blocks is then not trusted.
TEST_F(DbfFileTest, ATableWrittenJustBeforeItWasParkedIsReadAfresh) {
  const std::string path = dir_.File("W.DBF");
  WriteFile(path, TwoRecords());
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  Read(o.file, 1);
  ASSERT_EQ(Close(o), 0);
  ASSERT_NE(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  EXPECT_FALSE(HoldsBlocks(o.file));
}

// The memo file goes with its table: closed while the table is parked, opened anew with it.
TEST_F(DbfFileTest, AParkedTableGivesBackItsMemoFile) {
  for (const char* name : {"PEOPLE3.DBF", "PEOPLE3.DBT"}) {
    WriteFile(dir_.File(name), ReadFile(testenv::FixturesDir() + "/dbf/" + name));
    ASSERT_TRUE(testenv::SetFileTimes(dir_.File(name)));
  }
  const std::string path = dir_.File("PEOPLE3.DBF"), memo = dir_.File("PEOPLE3.DBT");
  Open o;
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  DbfFile* f = o.file;
  ASSERT_EQ(Close(o), 0);
  ASSERT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), f);
  EXPECT_EQ(f->memo, nullptr);
  const int held = testenv::HoldExclusively(memo);
  ASSERT_GE(held, 0) << "the parked table still holds its memo file open";
  // The memo file is held elsewhere: the open answers as a new object's open does.
  EXPECT_EQ(OpenTable(path, &o, 1), ErrFileLocked);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  close(held);
  ASSERT_EQ(OpenTable(path, &o, 1), 0);
  ASSERT_NE(o.file->memo, nullptr);
  uint16_t kind = 0;
  EXPECT_EQ(o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, kMemoKindLevel3);
  ASSERT_EQ(Close(o), 0);
  ASSERT_EQ(unlink(memo.c_str()), 0);
  // A missing memo file goes to the memo decision again; the session's answer gives up.
  host::SetRememberedAnswers(host::CurrentSession(), kRememberedMemoAnswer | kMemoActionGiveUp);
  EXPECT_EQ(OpenTable(path, &o, 1), ErrMemoFileMissing);
  host::SetRememberedAnswers(host::CurrentSession(), 0);
}

}  // namespace
}  // namespace dbf_parking_test
