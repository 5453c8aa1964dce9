// Support of the table cursor tests: tables written with the driver's own header image code,
// a database object over a scratch directory, the driver state an open needs (lock manager,
// language driver), a scripted input-request callback, and cursors that are closed at the end.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/callbacks.h"
#include "abi/driver_object.h"
#include "abi/engine_database.h"
#include "cursor/table_cursor.h"
#include "storage/dbf/dbf_header_image.h"
#include "test_env.h"

namespace cursortest {

using Bytes = std::vector<uint8_t>;

// A database whose entry 17 puts relative names into its directory.
class TestDatabase {
 public:
  explicit TestDatabase(std::string dir);
  void* object() { return &db_; }
  const std::string& dir() const { return dir_; }

 private:
  struct Db {
    EngineDatabase base;
    TestDatabase* owner;
  };
  static Result Expand(EngineDatabase* db, const char* name, char* out);
  EngineDatabaseOps ops_{};
  Db db_{};
  std::string dir_;
};

// Makes driver the started driver that a table creation's name checks ask, as the start-up
// makes it: the dispatch table, the type and language-driver names, 1024-byte MDX blocks and
// the identifier sets of the session's language driver. It stays current until cleared.
void StartDriverObject(DriverObject* driver);

// The fields of the table most tests use: NAME C(10), AMOUNT N(8,2), FLAG L, DAY D.
std::vector<dbf::NewField> KnownFields();

// What the input-request callback answers and what it saw.
struct Prompt {
  uint16_t answer = kCallbackAnswerFilledIn;  // or kCallbackAnswerAbort, or anything else
  uint16_t choice = 1;
  bool clearRemember = false;
  Result fail = 0;  // non-zero: the callback service fails
  int calls = 0;
  InputRequestBlock lastBlock{};
};

// A second client of the driver in this process, current while it lives (Leave and Enter
// switch back and forth).
class OtherClient {
 public:
  OtherClient();
  ~OtherClient();
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;
  void Leave();
  void Enter();

 private:
  uint32_t previous_;
  uint32_t client_;
};

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes name (in the scratch directory) as a new table with `records` records whose fields
  // are blanks; productionFlag sets header byte 28.
  void WriteTable(const std::string& name, const std::vector<dbf::NewField>& fields, uint32_t records = 0,
                  uint8_t productionFlag = 0, uint16_t level = 3);
  std::string Path(const std::string& name) const { return dir_.File(name); }
  bool Exists(const std::string& name) const;
  Bytes ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const Bytes& bytes) const;
  // Replaces the bytes of record recNo (1-based, delete flag included) of a table written by
  // WriteTable.
  void PutRecord(const std::string& name, uint32_t recNo, const std::string& record) const;

  Result Open(const std::string& name, TableCursor** cursor, uint16_t openMode = 0, uint16_t shareMode = 0,
              uint16_t translationMode = 0, uint16_t temporary = 0);
  // Opens and expects success; the cursor is closed at the end of the test unless closed before.
  TableCursor* OpenOk(const std::string& name, uint16_t openMode = 0, uint16_t shareMode = 0,
                      uint16_t translationMode = 0, uint16_t temporary = 0);
  Result Close(TableCursor* c);
  void Keep(TableCursor* c) { cursors_.push_back(c); }

  // Answers input requests (kind 3) as `prompt` says.
  void AnswerPrompts();
  uint32_t SessionWord() const;
  void SetSessionWord(uint32_t word);

  testenv::TempDir dir_;
  TestDatabase db_{dir_.path()};
  Prompt prompt_;
  std::vector<TableCursor*> cursors_;
};

// The value of a BLOB field of record, read through a BLOB opened on a copy of it.
std::string BlobValueOf(TableCursor* c, Bytes record, uint16_t field);

}  // namespace cursortest
