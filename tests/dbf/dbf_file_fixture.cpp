/*
 * Builds table files as byte vectors and supplies the driver state and the bookkeeping of opens
 * that the file object tests need. MakeTable appends the images RecordImage gives, so a test can
 * compare a record it reads with the same function's result. SetUp loads the language driver and
 * creates a lock manager, both kept in g_driver. OpenTable notes each successful open in opens_
 * and Close strikes it out. TearDown closes the rest, releases parked objects and destroys the
 * lock manager last, because closing still needs it.
 */
#include "dbf_file_fixture.h"

#include <cstdio>
#include <deque>

#include "engine/binding.h"
#include "file_bytes.h"
#include "frame/driver_globals.h"
#include "settings.h"

namespace dbftest {

// Fills fields of 254 bytes until the width is used up: 19999 gives 78 full fields and one of 187.
// A deque keeps its elements in place when it grows at the end, so pointers handed out by earlier
// calls stay valid.
std::vector<dbf::NewField> TextFields(uint32_t width) {
  static std::deque<std::string> names;  // stable: the fields point into it
  std::vector<dbf::NewField> fields;
  for (uint32_t i = 0; width > 0; ++i) {
    uint32_t w = width > 254 ? 254 : width;
    if (names.size() <= i) {
      char name[12];
      std::snprintf(name, sizeof name, "F%u", i + 1);
      names.emplace_back(name);
    }
    fields.push_back({names[i].c_str(), PhysCharacter, static_cast<uint8_t>(w), 0, 0});
    width -= w;
  }
  return fields;
}

// Record 27 starts over with the letter A. For record 12 and length 19 the fields are filled with
// L and bytes 17 and 18 hold 12. The loop's second limit keeps the digits out of the delete flag.
Bytes RecordImage(uint32_t record, uint16_t recordLength) {
  Bytes r(recordLength, static_cast<uint8_t>('A' + (record - 1) % 26));
  r[0] = ' ';
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%u", record);
  for (int i = 0; i < n && i < recordLength - 1; ++i) r[recordLength - n + i] = static_cast<uint8_t>(digits[i]);
  return r;
}

Bytes MakeTable(const std::vector<dbf::NewField>& fields, uint32_t records, uint16_t level) {
  Bytes b(dbf::NewFileSize(static_cast<uint16_t>(fields.size())));
  EXPECT_EQ(dbf::BuildNewTable(fields.data(), static_cast<uint16_t>(fields.size()), level, 0, 0, 2001, 2, 3, b.data(),
                               b.size()),
            0);
  uint16_t recordLength = LoadLe16(b.data() + dbf::kRecordLength);
  b.pop_back();  // the end-of-file byte goes after the records
  for (uint32_t i = 1; i <= records; ++i) {
    Bytes r = RecordImage(i, recordLength);
    b.insert(b.end(), r.begin(), r.end());
  }
  b.push_back(dbf::kEofByte);
  // BuildNewTable made a table without records, so the header's count has to follow the appended
  // ones.
  StoreLe32(b.data() + dbf::kRecordCount, records);
  return b;
}

Bytes ReadFile(const std::string& path) { return testenv::ReadFileBytes(path); }

void WriteFile(const std::string& path, const Bytes& bytes) { testenv::WriteFileBytes(path, bytes); }

void DbfFileTest::SetUp() {
  host::ResetSettings();
  ASSERT_EQ(EngineLdOpenDefault(&g_driver.langDriver), 0);
  UseLocalShare(1);
}

// Replaces the lock manager, so a test has to close its tables first: their lock holders belong to
// the old one. The answer about the shared drive is set before the new manager is created.
void DbfFileTest::UseLocalShare(int16_t value) {
  if (g_driver.lockManager) g_driver.lockManager->ops->Destroy(g_driver.lockManager);
  g_driver.lockManager = nullptr;
  host::SetSharedDriveAnswer(value == 1 ? -1 : 0);
  ASSERT_EQ(LockManagerCreate(0, value, 1, &g_driver.lockManager), 0);
}

void DbfFileTest::TearDown() {
  for (Open& o : opens_) Close(o);
  // Parked objects go now, while the test's files still exist.
  EngineCacheReleaseClass(kCacheClassDbf);
  g_driver.lockManager->ops->Destroy(g_driver.lockManager);
  g_driver.lockManager = nullptr;
  host::ResetSettings();
}

// Only a successful open is noted for TearDown, but out is filled in either case, so a test can
// check that a failure left the pointers null. A null out is allowed.
Result DbfFileTest::OpenTable(const std::string& path, Open* out, uint16_t shareMode, uint16_t readOnly,
                              uint16_t temporary) {
  Open o;
  Result r =
      OpenDbfFile(path.c_str(), readOnly, shareMode, &o.file, &o.hasProductionIndex, &o.lock, temporary, nullptr);
  if (r == 0) opens_.push_back(o);
  if (out) *out = o;
  return r;
}

Result DbfFileTest::Close(Open& o) {
  // The argument may be an element of opens_ itself, and the code below sets its pointers to null,
  // so the values are copied first.
  Open copy = o;
  if (!copy.file) return 0;
  for (Open& kept : opens_)
    if (kept.file == copy.file && kept.lock == copy.lock) {
      // Two opens of one path have the same file and the same lock holder. Striking out just one
      // entry keeps the other, which needs a close of its own.
      kept.file = nullptr;
      break;
    }
  o.file = nullptr;
  o.lock = nullptr;
  // The lock holder goes first; the file object may be gone after its own close.
  if (copy.lock) copy.lock->ops->Release(copy.lock);
  return copy.file->ops->Close(copy.file);
}

}  // namespace dbftest
