// Support of the index tests: a scratch directory, the driver state tags need (default language
// driver, expression engine, work buffer), MDX tags and NDX files made by the driver's own
// creation code, tags opened and closed, keys in their byte forms, walks, and the structural
// check with its findings.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "abi/field_desc.h"
#include "storage/index/index_check.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "storage/index/index_tag.h"
#include "test_env.h"

namespace indextest {

using Bytes = std::vector<uint8_t>;
using Entry = std::pair<Bytes, uint32_t>;  // key, record number

// The fields of the tables the tests index: NAME C(10), QTY N(12), BORN D, CODE C(20), LONG C(100).
std::vector<FieldDesc> TableFields();

Bytes CharKey(const std::string& text, uint16_t length);
Bytes NumberKey(const std::string& text);  // 12-byte decimal
Bytes DoubleKey(double value);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

NewTagDefinition Definition(const char* name, const char* expression, char type, uint16_t length,
                            bool descending = false, bool unique = false);

struct CheckOutcome {
  uint32_t faults = 0;
  std::vector<std::string> findings;
  std::vector<TagCheckSummary> summaries;
};

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const char* name) const { return dir_.File(name); }
  // Adds a tag to the MDX file at path, created with that many pages a block when missing.
  Result AddTag(const std::string& path, const NewTagDefinition& d, uint16_t pagesPerBlock = 2);
  Result OpenTag(const std::string& path, const char* name, IndexTag** out, uint16_t shareMode = 1);
  IndexTag* Tag(const std::string& path, const char* name = nullptr, uint16_t shareMode = 1);
  void CloseTag(IndexTag* t);
  void CloseAll();

  // Inserts through a seek for the insertion position, as the orders do.
  void Insert(IndexTag* t, const Bytes& key, uint32_t record);
  // Deletes the entry of key and record; false when the tag does not hold it.
  bool Delete(IndexTag* t, const Bytes& key, uint32_t record);
  std::vector<Entry> Walk(IndexTag* t, bool forward);
  std::vector<Entry> WalkForward(IndexTag* t) { return Walk(t, true); }
  std::vector<Entry> WalkBackward(IndexTag* t) { return Walk(t, false); }
  CheckOutcome Check(IndexTag* t, const RecordSource* records = nullptr);
  CheckOutcome CheckAll(const std::vector<IndexTag*>& tags, const RecordSource* records = nullptr);

  testenv::TempDir dir_;
  // The table key AddTag and OpenTag use (a protected table's index), or null.
  const uint16_t* tableKey_ = nullptr;
  std::vector<IndexTag*> open_;
  uint8_t workBuffer_[510] = {};
};

// A run of the independent structure checker (tests/fixtures/index/index_check.py) on a file.
struct CheckerRun {
  int status;
  std::string output;
};
CheckerRun RunIndexChecker(const std::string& path);

// Prints the findings of a check that found faults.
std::string Describe(const CheckOutcome& c);

}  // namespace indextest
