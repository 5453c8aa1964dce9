// Support of the whole-table tests: DOCS.DBF (NAME C(10), NOTE M) at level 3, 4 or 25 with
// its memo file in the matching form, some records deleted and some with notes; what a table
// holds, read back record by record with the notes; and the peers' reading of it.
#pragma once
#include <string>
#include <vector>

#include "abi/driver_object.h"
#include "memo_test_files.h"
#include "order_fixture.h"

namespace bulktest {

// One record of DOCS.DBF as the tests give and read it.
struct Doc {
  std::string name;
  std::string note;  // empty: no value
  bool deleted = false;
  bool operator==(const Doc&) const = default;
};

struct DocsForm {
  const char* name;
  uint16_t level;  // 3, 4 or 25
  memotest::Form form;
  const char* memoName;  // DOCS.DBT or DOCS.FPT
  const char* peerForm;  // memo_peer.py's name of it
};

class BulkTest : public ordertest::OrderTest {
 protected:
  // The index steps ask the started driver; progress reports are recorded in progressTexts.
  void SetUp() override;
  void TearDown() override;
  // Writes DOCS.DBF and its memo file with these records.
  void MakeDocs(const DocsForm& form, const std::vector<Doc>& docs);
  // Every record of the table, with its note, through a cursor.
  std::vector<Doc> Docs(TableCursor* c);
  // The records of docs that a pack keeps.
  static std::vector<Doc> Kept(const std::vector<Doc>& docs);
  // python3-dbfread and python3-dbf read every note of DOCS.DBF as docs (the records in order)
  // holds it; the failure message says what differs.
  ::testing::AssertionResult PeersRead(const DocsForm& form, const std::vector<Doc>& docs);

  std::vector<std::string> progressTexts;

 private:
  DriverObject driver_{};
};

// The twelve records most tests use: deleted ones with long notes, kept ones with notes of
// every size from none to several blocks.
std::vector<Doc> SampleDocs();

constexpr DocsForm kDocsLevel3{"Level3", 3, memotest::Form::Dbt3, "DOCS.DBT", "dbt3"};
constexpr DocsForm kDocsLevel4{"Level4", 4, memotest::Form::Dbt4, "DOCS.DBT", "dbt4"};
constexpr DocsForm kDocsFpt{"Level25Fpt", 25, memotest::Form::Fpt, "DOCS.FPT", "fpt"};

}  // namespace bulktest
