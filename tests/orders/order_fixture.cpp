/*
 * Builds a small table with its production index on disk, fills the orders through the same insert
 * and replace calls the tests examine, and reads the results back. A test makes the table first,
 * opens a cursor, then fills the orders, because the tags are created empty. Reading back goes two
 * ways: through an order, which moves that order's position, or straight through its tag on a
 * separate path. The soundness checks compare the index with the stored records, so keys and
 * records have to be changed together before they are run.
 */
#include "order_fixture.h"

#include <cstdio>
#include <cstring>

#include "abi/cursor_props.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_check.h"
#include "storage/index/index_file.h"

namespace ordertest {
namespace {

// One block serves as both of the driver's work buffers: SetUp points the low one at its start and
// the high one at its second half.
uint8_t g_workBuffer[2 * kWorkBufferHalf];

// Cutting the text to width first keeps width - s.size() from wrapping below zero. With width 8
// and right set, "4" becomes seven blanks and the 4.
std::string Padded(const std::string& text, size_t width, bool right) {
  std::string s = text.substr(0, width);
  std::string pad(width - s.size(), ' ');
  return right ? pad + s : s + pad;
}

// The limit is tested before a line is added, so the text can pass 4000 characters by one line;
// later findings are dropped to keep the failure message readable.
void Collect(void* context, const char* text) {
  auto* lines = static_cast<std::string*>(context);
  if (lines->size() < 4000) *lines += std::string(text) + "\n";
}

// The context is the DbfFile that IndexSound puts in its RecordSource. The image pointer starts as
// null, so the caller never receives an uninitialised one when the read fails.
Result ReadStored(void* context, uint32_t n, const uint8_t** record) {
  DbfFile* f = static_cast<DbfFile*>(context);
  uint8_t* image = nullptr;
  Result r = f->ops->ReadRecord(f, n, &image);
  *record = image;
  return r;
}

}  // namespace

// Delete flag 1, NAME 10, AMOUNT 8, FLAG 1 and DAY 8 make the 28 bytes. FLAG is T in every row,
// and an empty amount or day becomes blanks.
std::string Image(const Row& row) {
  return std::string(row.deleted ? "*" : " ") + Padded(row.name, 10, false) + Padded(row.amount, 8, true) + "T" +
         Padded(row.day, 8, false);
}

NewTagDefinition Tag(const char* name, const char* expression, char type, uint16_t length, bool descending, bool unique,
                     const char* forExpression) {
  return NewTagDefinition{name, expression, forExpression, type, length, descending, unique, 0};
}

void OrderTest::SetUp() {
  CursorTest::SetUp();
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  g_driver.workBuffer = g_workBuffer;
  g_driver.workBufferHigh = g_workBuffer + kWorkBufferHalf;
}

void OrderTest::TearDown() {
  // The cursor fixture goes down first, while the expression engine still runs and the work
  // buffers are still set.
  CursorTest::TearDown();
  StopExpressionEngine();
  g_driver.workBuffer = g_driver.workBufferHigh = nullptr;
}

void OrderTest::MakeTable(const std::vector<Row>& rows, const std::vector<NewTagDefinition>& tags,
                          uint16_t pagesPerBlock) {
  WriteTable("CUST.DBF", cursortest::KnownFields(), static_cast<uint32_t>(rows.size()), tags.empty() ? 0 : 1);
  // Rows count from 0 and records from 1, so rows[0] is stored as record 1.
  for (size_t i = 0; i < rows.size(); ++i) PutRecord("CUST.DBF", static_cast<uint32_t>(i + 1), Image(rows[i]));
  const std::string path = Path("CUST.MDX");
  const std::vector<dbf::NewField> fields = cursortest::KnownFields();
  // Read only after the records are in place, because this copy later replaces the whole file. The
  // tag flag is the last byte of a field's 32-byte descriptor behind the 32-byte header: for
  // AMOUNT, the second field, 32 + 32 + 31 = byte 95.
  cursortest::Bytes table = ReadFile("CUST.DBF");
  for (const NewTagDefinition& d : tags) {
    NewMdxFile file{path.c_str(), "CUST", pagesPerBlock, true, 0, 0};
    ASSERT_EQ(AddMdxTag(file, d), 0) << d.name;
    // A field keyed by a tag of its own name carries the tag flag in its descriptor.
    for (size_t i = 0; i < fields.size(); ++i)
      if (std::strcmp(fields[i].name, d.name) == 0 && std::strcmp(d.keyExpression, d.name) == 0)
        table[32 + 32 * i + 31] = 1;
  }
  WriteFile("CUST.DBF", table);
}

// Deleted records are keyed as well, and each order gets its own update bracket around all its
// inserts. A failed assertion leaves at once, with that bracket still open.
void OrderTest::FillOrders(TableCursor* c) {
  DbfFile* f = c->file;
  for (IndexOrder* o = c->orders; o; o = o->next) {
    ASSERT_EQ(o->ops->BeginUpdate(o), 0);
    for (uint32_t n = 1; n <= f->recordCount; ++n) {
      uint8_t* image = nullptr;
      ASSERT_EQ(f->ops->ReadRecord(f, n, &image), 0);
      ASSERT_EQ(o->ops->InsertKey(o, image, n, 0), 0) << n;
    }
    ASSERT_EQ(o->ops->EndUpdate(o), 0);
  }
}

// The comparison is case-sensitive and the first match wins. A miss is reported as a test failure
// and returns null, so callers that go on must check the pointer.
IndexOrder* OrderTest::OrderOf(TableCursor* c, const char* tag) {
  for (IndexOrder* o = c->orders; o; o = o->next)
    if (std::strcmp(o->tag->tagName, tag) == 0) return o;
  ADD_FAILURE() << "no order " << tag;
  return nullptr;
}

void OrderTest::StoreRecord(TableCursor* c, uint32_t n, const std::string& image) {
  DbfFile* f = c->file;
  // The size has to match before the copy, which writes image.size() bytes into the stored record.
  ASSERT_EQ(image.size(), f->recordLength);
  uint8_t* stored = nullptr;
  ASSERT_EQ(f->ops->GetRecordForUpdate(f, n, &stored, 0), 0);
  std::memcpy(stored, image.data(), image.size());
  ASSERT_EQ(f->ops->ReleaseRecord(f, 1), 0);
}

// Runs in three steps: work out both keys of each order, replace those that differ, then store the
// record and close the brackets.
void OrderTest::Change(TableCursor* c, uint32_t n, const Row& row, uint16_t keep) {
  const std::string image = Image(row);
  DbfFile* f = c->file;
  uint8_t* stored = nullptr;
  ASSERT_EQ(f->ops->ReadRecord(f, n, &stored), 0);
  // A copy of the old image, so that the old keys do not depend on what later calls do to the
  // file's buffer.
  const std::string old(reinterpret_cast<char*>(stored), f->recordLength);
  for (IndexOrder* o = c->orders; o; o = o->next) {
    ASSERT_EQ(o->ops->ComputeKey(o, reinterpret_cast<const uint8_t*>(old.data()), n, o->oldKey, &o->oldInFor), 0);
    ASSERT_EQ(c->ops->BuildOrderKey(c, o, reinterpret_cast<const uint8_t*>(image.data()), o->newKey, &o->newInFor, n),
              0);
    uint16_t equal = 0;
    ASSERT_EQ(o->ops->KeysEqual(o, 0, 0, 0, 0, 0, 0, &equal), 0);
    // The flag is set for each order on every call, since the last loop uses it to end exactly the
    // updates begun here; an unchanged order never opens one.
    o->changed = equal ? 0 : 1;
    if (!o->changed) continue;
    ASSERT_EQ(o->ops->BeginUpdate(o), 0);
    ASSERT_EQ(o->ops->ReplaceKey(o, n, nullptr, nullptr, keep), 0);
  }
  StoreRecord(c, n, image);
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (o->changed) {
      ASSERT_EQ(o->ops->EndUpdate(o), 0);
    }
  }
}

void OrderTest::StandOn(IndexOrder* o, uint32_t n) {
  uint8_t key[kMaxKeyLength];
  uint16_t inFor = 0;
  TableCursor* c = o->cursor;
  // No image is passed, only the record number. Whether the record meets the FOR condition is not
  // looked at here.
  ASSERT_EQ(c->ops->BuildOrderKey(c, o, nullptr, key, &inFor, n), 0);
  ASSERT_EQ(o->ops->SetToPositionKey(o, key, n), 0);
}

uint32_t OrderTest::PositionRecord(IndexOrder* o) {
  uint8_t key[kMaxKeyLength];
  uint32_t n = 0;
  // EXPECT is needed because ASSERT cannot be used in a function that returns a value; on failure
  // n normally stays 0, which is no record number.
  EXPECT_EQ(o->ops->GetPositionKey(o, key, &n), 0);
  return n;
}

std::vector<uint32_t> OrderTest::Walk(IndexOrder* o, bool forward, Result* end) {
  std::vector<uint32_t> out;
  RecordProps props{};
  Result r = forward ? o->ops->SetToBegin(o) : o->ops->SetToEnd(o);
  while (r == 0) {
    r = forward ? o->ops->GetNextRecord(o, 0, nullptr, &props) : o->ops->GetPriorRecord(o, 0, nullptr, &props);
    if (r == 0) out.push_back(props.recNo);
    // Stops a walk that never ends. One cut off here has 10001 records and reports 0 as its end
    // code, whereas a finished walk reports a nonzero one.
    if (out.size() > 10000) break;
  }
  if (end) *end = r;
  return out;
}

std::vector<uint32_t> OrderTest::TagRecords(IndexOrder* o) {
  std::vector<uint32_t> out;
  IndexTag* t = o->tag;
  uint8_t key[kMaxKeyLength];
  // The path and its key buffer are local, so the order keeps its own position. Any nonzero result
  // ends the loop, an error as well as the last key.
  TagPath path{};
  path.key = key;
  for (Result r = t->ops->GoFirst(t, &path); r == 0;) {
    out.push_back(path.recordNumber);
    int32_t moved = 0;
    r = t->ops->Skip(t, &path, 1, &moved);
  }
  return out;
}

::testing::AssertionResult OrderTest::IndexSound(TableCursor* c, IndexOrder* o) {
  // The check covers the whole file, so it is given each tag of that file the cursor has an order
  // for, not just the tag of o.
  std::vector<IndexTag*> tags;
  for (IndexOrder* each = c->orders; each; each = each->next)
    if (each->tag->file == o->tag->file) tags.push_back(each->tag);
  std::vector<TagCheckSummary> summaries(tags.size());
  std::string findings;
  CheckSink sink{Collect, &findings};
  RecordSource records{c->file->recordCount, ReadStored, c->file};
  uint32_t fileFaults = 0;
  const Result r = CheckIndex(o->tag->file, tags.data(), static_cast<uint16_t>(tags.size()), &records, sink,
                              summaries.data(), &fileFaults);
  if (r) return ::testing::AssertionFailure() << "the check could not run: " << std::hex << r;
  // Faults of the file itself belong to no tag and are added to the tags' counts, so either kind
  // fails the check.
  uint32_t faults = fileFaults;
  for (const TagCheckSummary& s : summaries) faults += s.faults;
  if (faults) return ::testing::AssertionFailure() << faults << " faults:\n" << findings;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OrderTest::PeerSound(const std::string& index, const std::string& table) {
  const std::string command =
      std::string(ORVAL_PYTHON3) + " " + ORVAL_INDEX_CHECKER + " " + Path(index) + " --dbf " + Path(table) + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return ::testing::AssertionFailure() << "cannot run the checker";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  // The output is read to its end before the close, and the exit status alone decides; the text,
  // with stderr merged in, serves as the message.
  const int status = pclose(p);
  if (status != 0) return ::testing::AssertionFailure() << out;
  return ::testing::AssertionSuccess();
}

}  // namespace ordertest
