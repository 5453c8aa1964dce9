/*
 * Builds numbered table files on disk, alters them behind an open cursor and walks cursors over
 * them for the navigation tests. The file helpers read the whole file into memory, take the record
 * count and lengths from its header, and find record n at header length plus (n - 1) times record
 * length. PutName and NumberOf are two halves of one convention: the number stands as R and digits
 * in the ten bytes after the delete flag. A table therefore has to begin with a character field of
 * that width.
 */
#include "navigation_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "storage/dbf/dbf_format.h"

namespace navtest {
namespace {

struct Geometry {
  uint32_t count;
  uint16_t headerLength;
  uint16_t recordLength;
};

Geometry ReadGeometry(const Bytes& file) {
  return {LoadLe32(file.data() + dbf::kRecordCount), LoadLe16(file.data() + dbf::kHeaderLength),
          LoadLe16(file.data() + dbf::kRecordLength)};
}

void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Blanks the ten name bytes first, so a shorter number leaves no old digits behind; the copy
// leaves out the terminating zero. With the R in front, nine digits fit.
void PutName(uint8_t* record, uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "R%u", n);
  std::memset(record + 1, ' ', 10);
  std::memcpy(record + 1, text, std::strlen(text));
}

}  // namespace

uint32_t NumberOf(const uint8_t* record) {
  if (record[1] != 'R') return 0;
  uint32_t n = 0;
  // Reading stops at the first byte that is no digit or at the end of the field, so "R12" followed
  // by blanks gives 12.
  for (int i = 2; i < 11 && record[i] >= '0' && record[i] <= '9'; ++i) n = n * 10 + (record[i] - '0');
  return n;
}

int16_t StopAtFour(uintptr_t, const uint8_t* record, uint32_t) { return NumberOf(record) == 4 ? -2 : 1; }

void NavigationTest::WriteNumbered(const std::string& name, uint32_t records, const std::set<uint32_t>& deleted,
                                   const std::vector<dbf::NewField>& fields) {
  WriteTable(name, fields, records);
  Bytes file = ReadFile(name);
  Geometry g = ReadGeometry(file);
  for (uint32_t n = 1; n <= records; ++n) {
    // Widened to size_t before the multiplication, so the offset is not computed in 32 bits.
    uint8_t* record = file.data() + g.headerLength + static_cast<size_t>(n - 1) * g.recordLength;
    record[0] = deleted.count(n) ? '*' : ' ';
    PutName(record, n);
  }
  WriteAll(Path(name), file);
}

void NavigationTest::PatchDeleteFlag(const std::string& name, uint32_t n, char flag) {
  Bytes file = ReadFile(name);
  Geometry g = ReadGeometry(file);
  file[g.headerLength + static_cast<size_t>(n - 1) * g.recordLength] = static_cast<uint8_t>(flag);
  WriteAll(Path(name), file);
}

void NavigationTest::AppendRaw(const std::string& name) {
  Bytes file = ReadFile(name);
  Geometry g = ReadGeometry(file);
  size_t at = g.headerLength + static_cast<size_t>(g.count) * g.recordLength;
  // Makes room for one record and the end-of-file byte after it.
  file.resize(at + g.recordLength + 1, ' ');
  PutName(file.data() + at, g.count + 1);
  // The resize blanks only the bytes it adds; this position lay inside the old file, where its
  // end-of-file byte stood, and has to become a flag for a record that is not deleted.
  file[at] = ' ';
  file[at + g.recordLength] = dbf::kEofByte;
  StoreLe32(file.data() + dbf::kRecordCount, g.count + 1);
  // In place, as another program writes: the open handles keep seeing the same file.
  std::FILE* f = std::fopen(Path(name).c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), f), file.size());
  std::fclose(f);
}

// Returns null when the open fails, so callers check the pointer before using it.
TableCursor* NavigationTest::OpenWith(const std::string& name, uint16_t includeDeleted, uint16_t shareMode) {
  TableCursor* c = OpenOk(name, 0, shareMode);
  if (c) {
    EXPECT_EQ(c->ops->SetProp(c, kPropSoftDelete, includeDeleted, 2), 0);
  }
  return c;
}

std::vector<uint32_t> NavigationTest::WalkForward(TableCursor* c, Result* end) {
  std::vector<uint32_t> seen;
  // Bounds the record length of the tables these walks can read.
  uint8_t record[512];
  Result r;
  while ((r = c->ops->GetNextRecord(c, 0, record, nullptr)) == 0) seen.push_back(NumberOf(record));
  if (end) *end = r;
  return seen;
}

std::vector<uint32_t> NavigationTest::WalkBackward(TableCursor* c, Result* end) {
  std::vector<uint32_t> seen;
  uint8_t record[512];
  Result r;
  while ((r = c->ops->GetPriorRecord(c, 0, record, nullptr)) == 0) seen.push_back(NumberOf(record));
  if (end) *end = r;
  return seen;
}

}  // namespace navtest
