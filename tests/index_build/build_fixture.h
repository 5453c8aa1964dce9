// Support of the index build tests: tables of the index tests' fields (NAME C(10), QTY N(12,2),
// BORN D, CODE C(20), LONG C(100)) written byte by byte and opened as DbfFile objects, key
// tables with the fields KEYREC, KEYFLD and KEYFILLER, the entries of a whole table scanned in
// batches, sorted in a tag's order and loaded into a tag, and the independent checker.
#pragma once
#include <string>
#include <vector>

#include "index_fixture.h"
#include "storage/dbf/dbf_file.h"

namespace buildtest {

using indextest::Bytes;
using indextest::Entry;

struct Row {
  std::string name, qty, born, code;
  bool deleted = false;
};

// Rows of values drawn from small ranges, so that keys repeat: a blank name, quantity or date
// now and then, every ninth row deleted.
std::vector<Row> RandomRows(uint32_t count, uint32_t seed);

// The record image of a row (delete flag, then the fields blank-padded).
std::string RecordOf(const Row& row);

struct Scan {
  std::vector<Bytes> entries;  // in the order the scan stored them
  uint32_t calls = 0;
};

class BuildTest : public indextest::IndexTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a table of the rows (level 4, no production index) and opens it exclusively.
  DbfFile* MakeTable(const char* name, const std::vector<Row>& rows, uint16_t shareMode = 1);
  DbfFile* OpenTable(const std::string& path, uint16_t shareMode = 1);
  // A key table for entries of the tag: KEYREC 4 (MDX) or 8 (NDX) wide, KEYFLD the key,
  // KEYFILLER the rest of the tag's entry when there is a rest.
  DbfFile* MakeKeyTable(const IndexTag* t);

  // Every entry of the table for the tag, in batches of `batch` entries; each call continues
  // from the record number the previous one returned.
  Scan ScanAll(DbfFile* table, IndexTag* t, DbfFile* keyTable, uint32_t batch);
  // Entries in the tag's order: key, then record number.
  void SortForTag(const IndexTag* t, std::vector<Bytes>* entries);
  // Appends the entries to the tag in calls of `batch` entries (through a pointer list when
  // asked), after GoLast as the build does.
  void AppendAll(IndexTag* t, const std::vector<Bytes>& entries, uint32_t batch, bool throughPointers = false);

  // The table's records for the structural check.
  static RecordSource RecordsOf(DbfFile* table);
  // The key and record number of an entry of the tag's layout.
  static Entry EntryOf(const IndexTag* t, const Bytes& entry);
  // The number of keys in each leaf, from the first leaf to the last.
  std::vector<uint16_t> LeafCounts(IndexTag* t);
  // Runs the independent checker on a file (every object of it closed first).
  void ExpectCheckerPasses(const std::string& path, const std::string& table = "");

 private:
  std::vector<std::pair<DbfFile*, TableLock*>> tables_;
};

}  // namespace buildtest
