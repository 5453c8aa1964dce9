/*
 * Turns a list of Doc records into a table and memo file on disk, and turns an open table back
 * into such a list, so that a test can compare the two with ==. MakeDocs writes the files, Docs
 * reads them through the cursor's file, and PeersRead hands the same list to a Python script as a
 * text file. The fixture also owns the started driver object and the progress texts that a
 * callback fills during a test.
 */
#include "bulk_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "abi/callbacks.h"
#include "callbacks.h"
#include "frame/driver_globals.h"
#include "run_orval.h"
#include "storage/dbf/dbf_file.h"
#include "write_failure.h"

namespace bulktest {

std::vector<Doc> SampleDocs() {
  std::vector<Doc> docs;
  for (int n = 1; n <= 12; ++n) {
    // Deletion is tested first, so D6 gets a long note although 6 divides by 3. Kept are D1, D3,
    // D4, D7, D8, D9, D10 and D12, of which D3, D9 and D12 have no note.
    Doc d{"D" + std::to_string(n), "", n == 2 || n == 5 || n == 6 || n == 11};
    if (d.deleted)
      d.note = std::string(1500 + 100 * n, static_cast<char>('a' + n));
    else if (n % 3 != 0)
      d.note = "note of D" + std::to_string(n) + std::string(static_cast<size_t>(n) * 97, static_cast<char>('A' + n));
    docs.push_back(d);
  }
  return docs;
}

namespace {

Result RecordProgress(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
  const auto* block = reinterpret_cast<const ProgressBlock*>(call.data);
  static_cast<std::vector<std::string>*>(context)->emplace_back(block->text);
  *answer = 0;
  return 0;
}

}  // namespace

void BulkTest::SetUp() {
  OrderTest::SetUp();
  cursortest::StartDriverObject(&driver_);
  host::SetCallbackHandler(kCallbackProgress, RecordProgress, &progressTexts);
}

void BulkTest::TearDown() {
  // A test that stops at a failed ASSERT may leave its write failure armed. The progress handler
  // holds a pointer to progressTexts, so it must go before the fixture does.
  host::ClearWriteFailure();
  host::ClearCallbackHandlers();
  OrderTest::TearDown();
  g_driver.current = nullptr;
}

void BulkTest::MakeDocs(const DocsForm& form, const std::vector<Doc>& docs) {
  WriteTable("DOCS.DBF", {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}},
             static_cast<uint32_t>(docs.size()), 0, form.level == 25 ? 4 : form.level);
  // The table was written as level 4; only its version byte is changed for level 25.
  if (form.level == 25) {
    cursortest::Bytes table = ReadFile("DOCS.DBF");
    table[0] = 0xF5;
    WriteFile("DOCS.DBF", table);
  }
  std::vector<std::string> values;
  for (const Doc& d : docs)
    if (!d.note.empty()) values.push_back(d.note);
  // Gets one block number per nonempty note, in record order; next below therefore advances only
  // for records that have a note.
  std::vector<uint32_t> blocks;
  const memotest::Bytes memo = form.form == memotest::Form::Dbt3   ? memotest::Dbt3File(values, &blocks)
                               : form.form == memotest::Form::Dbt4 ? memotest::Dbt4File(512, values, &blocks)
                                                                   : memotest::FptFile(64, values, &blocks);
  memotest::WriteFile(Path(form.memoName), memo);
  size_t next = 0;
  for (size_t i = 0; i < docs.size(); ++i) {
    std::string name = docs[i].name;
    name.resize(10, ' ');
    const std::string ref = docs[i].note.empty() ? std::string(10, ' ') : memotest::Reference(blocks[next++]);
    PutRecord("DOCS.DBF", static_cast<uint32_t>(i + 1), (docs[i].deleted ? "*" : " ") + name + ref);
  }
}

std::vector<Doc> BulkTest::Docs(TableCursor* c) {
  std::vector<Doc> docs;
  DbfFile* f = c->file;
  for (uint32_t n = 1; n <= f->recordCount; ++n) {
    uint8_t* r = nullptr;
    EXPECT_EQ(f->ops->ReadRecord(f, n, &r), 0);
    if (!r) break;
    const std::string image(reinterpret_cast<char*>(r), f->recordLength);
    // The name starts at index 1, so the index of its last nonblank is also its length: "D12" ends
    // at index 3.
    Doc d{image.substr(1, image.find_last_not_of(' ', 10)), "", image[0] == '*'};
    const std::string ref = image.substr(11, 10);
    if (ref != std::string(10, ' ')) {
      EXPECT_EQ(memotest::ReadValue(f->memo, ref, &d.note), 0) << "record " << n;
    }
    docs.push_back(d);
  }
  return docs;
}

std::vector<Doc> BulkTest::Kept(const std::vector<Doc>& docs) {
  std::vector<Doc> kept;
  for (const Doc& d : docs)
    if (!d.deleted) kept.push_back(d);
  return kept;
}

::testing::AssertionResult BulkTest::PeersRead(const DocsForm& form, const std::vector<Doc>& docs) {
  std::ofstream expected(Path("expected.txt"));
  for (size_t i = 0; i < docs.size(); ++i) {
    if (docs[i].note.empty()) continue;
    expected << i + 1 << " NOTE ";
    // The unsigned type keeps bytes from 0x80 up at two digits; a note "no" in record 1 gives "1
    // NOTE 6e6f".
    for (unsigned char ch : docs[i].note) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", ch);
      expected << hex;
    }
    expected << '\n';
  }
  // Closing flushes the file before the script reads it.
  expected.close();
  std::string out, err;
  const int status = RunPythonFile(ORVAL_MEMO_PEER, {"check", Path("DOCS.DBF"), Path("expected.txt"), form.peerForm},
                                   dir_, &out, &err);
  if (status == -1) return ::testing::AssertionFailure() << "no /usr/bin/python3";
  if (status != 0) return ::testing::AssertionFailure() << err << out;
  return ::testing::AssertionSuccess();
}

}  // namespace bulktest
