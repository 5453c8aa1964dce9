// Support of the memo decision tests: tables NAME C(10), NOTE M with their memo file in any
// form built byte by byte, the application's answers to the memo question given by script,
// the configured level, and every value of a table read back through the driver.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "abi/callbacks.h"
#include "callbacks.h"
#include "dbf_file_fixture.h"
#include "memo_test_files.h"

namespace repairtest {

using Bytes = std::vector<uint8_t>;
using dbftest::Open;
// A record's memo value: none (a blank reference) or the bytes stored.
using Value = std::optional<std::string>;

constexpr uint16_t kNoteOffset = 11;

struct MemoTable {
  uint8_t version = 0x83;  // 0x83, 0x8B or 0xF5
  memotest::Form form = memotest::Form::Dbt3;
  uint16_t blockSize = 512;  // of a level-4 or FPT file
  uint8_t languageId = 0;
  std::vector<Value> values;
};

// Values as a short text to compare: each one's length and a hash of its bytes, or "-".
std::string Summary(const std::vector<Value>& values);

// Writes NAME.DBF (record i named "R<i>") and its memo file (NAME.DBT, or NAME.FPT for the FPT
// form); returns the table's path.
std::string WriteMemoTable(const testenv::TempDir& dir, const std::string& name, const MemoTable& t);

// The answer the application gives to the memo question: the callback's answer word and the
// choice it selects.
struct Answer {
  uint16_t answer = kCallbackAnswerFilledIn;
  uint16_t selected = 1;
  bool remember = false;
};

class MemoRepairTest : public dbftest::DbfFileTest {
 public:
  // The handler of the input requests: counts them, keeps the last block, answers as scripted.
  Result Respond(const host::CallbackInvocation& call, uint16_t* answer);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Every question from now on gets this answer; none removes the handler, so that the callback
  // service fails.
  void AnswerWith(std::optional<Answer> answer);
  // "LEVEL" of the table-creation defaults (0: none configured).
  void ConfigureLevel(int level);

  // Closes the open as a table last changed long ago, so that its object is parked.
  void CloseToPark(Open& o, const std::string& path);
  // Opens the table (exclusive unless shareMode 0), or answers the open's failure.
  Result OpenAt(const std::string& path, Open* out, uint16_t shareMode = 1, uint16_t readOnly = 0);
  // Every record's value through the file object's memo object.
  std::vector<Value> Values(DbfFile* f);
  // The same from a fresh open of the table for reading, with no question answered; the open
  // must succeed.
  std::vector<Value> ReadBack(const std::string& path);
  // The NOTE field of every record the file holds, as it holds it.
  std::vector<std::string> References(const std::string& path);

  int asked_ = 0;
  InputRequestBlock lastQuestion_{};
  std::optional<Answer> answer_;
};

}  // namespace repairtest
