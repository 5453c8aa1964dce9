// Support of the DBF file object tests: table files built byte by byte, the driver state an
// open needs (lock manager, default language driver), and opens that are closed at the end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/lock/lock_manager.h"
#include "test_env.h"

namespace dbftest {

using Bytes = std::vector<uint8_t>;

// A new table's bytes (BuildNewTable, last updated 2001-02-03) with records appended: record i
// (from 1) is the delete
// flag blank and then the fields filled with the letter 'A' + (i - 1) % 26 and the record
// number in decimal at the end.
Bytes MakeTable(const std::vector<dbf::NewField>& fields, uint32_t records, uint16_t level = 3);
// The image of record i of a table of that record length, as MakeTable writes it.
Bytes RecordImage(uint32_t record, uint16_t recordLength);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// Fields whose record length is recordLength - 1 bytes of C fields of at most 254 bytes each,
// named F1, F2, ...
std::vector<dbf::NewField> TextFields(uint32_t width);

struct Open {
  DbfFile* file = nullptr;
  TableLock* lock = nullptr;
  uint16_t hasProductionIndex = 0;
};

class DbfFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The lock manager's "LOCAL SHARE" (1: operating-system locks, so a shared open is shared
  // with other programs; 0 with a local drive: nobody else can share the file).
  void UseLocalShare(int16_t value);

  Result OpenTable(const std::string& path, Open* out, uint16_t shareMode = 1, uint16_t readOnly = 0,
                   uint16_t temporary = 0);
  // Releases the lock and closes the file object.
  Result Close(Open& o);

  testenv::TempDir dir_;
  std::vector<Open> opens_;
};

}  // namespace dbftest
