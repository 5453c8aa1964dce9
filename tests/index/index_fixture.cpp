/*
 * Sets up the engine state that index tags need, then creates, opens, edits, walks and checks tags
 * through the driver's own calls. SetUp must run before a tag is made or opened. OpenTag records
 * what it opens in open_, and CloseAll works from that list, so TearDown can close what a test
 * left open before it drops parked files and stops the expression engine. Insert and Delete seek
 * first, and the edit acts on the position the seek left in the path.
 */
#include "index_fixture.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/binding.h"
#include "expr/expr_globals.h"
#include "file_bytes.h"
#include "frame/driver_globals.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"
#include "record_field.h"
#include "settings.h"
#include "storage/index/expr_key_builder.h"

namespace indextest {

std::vector<FieldDesc> TableFields() {
  // Each offset is the one before plus that field's length: 1, 11, 23, 31, 51. Byte 0 stays
  // outside the fields.
  return {RecordField("NAME", 0x201, 10, 0, 1, 1), RecordField("QTY", 0x202, 12, 2, 11, 2),
          RecordField("BORN", 0x205, 8, 0, 23, 3), RecordField("CODE", 0x201, 20, 0, 31, 4),
          RecordField("LONG", 0x201, 100, 0, 51, 5)};
}

// Pads short text with blanks and cuts long text: "N3" at length 10 becomes N3 and eight blanks.
Bytes CharKey(const std::string& text, uint16_t length) {
  Bytes k(length, ' ');
  std::memcpy(k.data(), text.data(), text.size() < length ? text.size() : length);
  return k;
}

Bytes NumberKey(const std::string& text) {
  Bytes k(kNumericKeyLength);
  EncodeNumericKey(text.data(), text.size(), false, k.data());
  return k;
}

Bytes DoubleKey(double value) {
  Bytes k(8);
  PutDoubleKey(value, k.data());
  return k;
}

Bytes ReadFile(const std::string& path) { return testenv::ReadFileBytes(path); }

void WriteFile(const std::string& path, const Bytes& bytes) { testenv::WriteFileBytes(path, bytes); }

NewTagDefinition Definition(const char* name, const char* expression, char type, uint16_t length, bool descending,
                            bool unique) {
  NewTagDefinition d{};
  d.name = name;
  d.keyExpression = expression;
  d.keyTypeLetter = type;
  d.keyLength = length;
  d.descending = descending;
  d.unique = unique;
  return d;
}

std::string Describe(const CheckOutcome& c) {
  std::string s;
  for (const std::string& f : c.findings) s += f + "\n";
  return s;
}

void IndexTest::SetUp() {
  host::ResetSettings();
  ASSERT_EQ(EngineLdOpenDefault(&g_driver.langDriver), 0);
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  g_driver.workBuffer = workBuffer_;
  g_driver.workBufferHigh = workBuffer_ + kWorkBufferHalf;
}

void IndexTest::TearDown() {
  CloseAll();
  // Parked index files go now, while the test's files still exist.
  EngineCacheReleaseClass(kCacheClassIndex);
  StopExpressionEngine();
  // Both pointers aim into this fixture object, which is destroyed after the test, so the global
  // state must not keep them.
  g_driver.workBuffer = g_driver.workBufferHigh = nullptr;
  host::ResetSettings();
}

Result IndexTest::AddTag(const std::string& path, const NewTagDefinition& d, uint16_t pagesPerBlock) {
  // The table name is the file name up to its first dot: /tmp/a/CUST.MDX gives CUST.
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find('.'));
  NewMdxFile file{path.c_str(), name.c_str(), pagesPerBlock, true, 0, 0, tableKey_};
  return AddMdxTag(file, d);
}

Result IndexTest::OpenTag(const std::string& path, const char* name, IndexTag** out, uint16_t shareMode) {
  static const std::vector<FieldDesc> fields = TableFields();
  TagOpenRequest request{};
  request.indexPath = path.c_str();
  request.tagName = name;
  request.shareMode = shareMode;
  request.fields = fields.data();
  request.fieldCount = static_cast<uint16_t>(fields.size());
  request.expressionService = BuildExpressionKey;
  request.languageDriver = g_driver.langDriver;
  request.tableKey = tableKey_;
  IndexTag* tags[mdx::kMaxTags] = {};
  uint16_t count = 0;
  Result r = OpenTags(request, tags, mdx::kMaxTags, &count);
  *out = nullptr;
  if (r == 0 && count >= 1) {
    *out = tags[0];
    // The caller gets only the first tag, but every tag the request opened is recorded so that
    // CloseAll closes it too.
    for (uint16_t i = 0; i < count; ++i) open_.push_back(tags[i]);
  }
  return r;
}

IndexTag* IndexTest::Tag(const std::string& path, const char* name, uint16_t shareMode) {
  IndexTag* t = nullptr;
  EXPECT_EQ(OpenTag(path, name, &t, shareMode), 0) << path << " " << (name ? name : "");
  return t;
}

void IndexTest::CloseTag(IndexTag* t) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (*it == t) {
      // Taken off the list before the close, so that CloseAll's loop ends even when a close fails.
      open_.erase(it);
      EXPECT_EQ(t->ops->CloseTag(t), 0);
      return;
    }
  }
}

void IndexTest::CloseAll() {
  while (!open_.empty()) CloseTag(open_.back());
}

void IndexTest::Insert(IndexTag* t, const Bytes& key, uint32_t record) {
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  const SearchRequest s{key.data(), t->layout.keyLength, 0, record, kSeekInsertion, 0};
  uint16_t exact = 0;
  const Result found = t->ops->Seek(t, &path, &s, &exact);
  // A seek that finds a match is accepted as well, which lets a test insert an exact duplicate.
  ASSERT_TRUE(found == ErrRecordFiltered || found == 0) << std::hex << found;
  ASSERT_EQ(t->ops->InsertKey(t, &path, key.data(), record), 0);
}

bool IndexTest::Delete(IndexTag* t, const Bytes& key, uint32_t record) {
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  const SearchRequest s{key.data(), t->layout.keyLength, 0, record, kSeekExact, 0};
  uint16_t exact = 0;
  // An error of the seek also returns false, not only a missing entry.
  if (t->ops->Seek(t, &path, &s, &exact) != 0) return false;
  EXPECT_EQ(t->ops->DeleteKey(t, &path), 0);
  EXPECT_EQ(path.recordNumber, record);
  return true;
}

// Every entry from one end to the other, each Skip one step.
std::vector<Entry> IndexTest::Walk(IndexTag* t, bool forward) {
  std::vector<Entry> out;
  uint8_t current[100];
  TagPath path{};
  path.key = current;
  // An error ends the loop just as the end of the tag does, so it shows up only as a shorter list.
  for (Result r = forward ? t->ops->GoFirst(t, &path) : t->ops->GoLast(t, &path); r == 0;) {
    // The key is copied because the path's buffer is reused by the next Skip.
    out.emplace_back(Bytes(current, current + t->layout.keyLength), path.recordNumber);
    int32_t moved = 0;
    r = t->ops->Skip(t, &path, forward ? 1 : -1, &moved);
    if (r == 0) {
      EXPECT_EQ(moved, forward ? 1 : -1);
    }
  }
  return out;
}

namespace {
void Collect(void* context, const char* text) { static_cast<CheckOutcome*>(context)->findings.emplace_back(text); }
}  // namespace

// The list must not be empty, and its tags must belong to the file of the first, the only file
// handed to the check. The total adds the file-wide faults to each tag's own.
CheckOutcome IndexTest::CheckAll(const std::vector<IndexTag*>& tags, const RecordSource* records) {
  CheckOutcome out;
  out.summaries.resize(tags.size());
  CheckSink sink{Collect, &out};
  uint32_t fileFaults = 0;
  EXPECT_EQ(CheckIndex(tags[0]->file, tags.data(), static_cast<uint16_t>(tags.size()), records, sink,
                       out.summaries.data(), &fileFaults),
            0);
  out.faults = fileFaults;
  for (const TagCheckSummary& s : out.summaries) out.faults += s.faults;
  return out;
}

CheckOutcome IndexTest::Check(IndexTag* t, const RecordSource* records) { return CheckAll({t}, records); }

CheckerRun RunIndexChecker(const std::string& path) {
  // Error output joins standard output, so a Python traceback also reaches run.output.
  const std::string command = std::string("/usr/bin/python3 ") + ORVAL_INDEX_CHECKER + " '" + path + "' 2>&1";
  CheckerRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> chunk{};
  while (fgets(chunk.data(), chunk.size(), pipe)) run.output += chunk.data();
  const int status = pclose(pipe);
  // Only a normal exit gives its code; a checker killed by a signal gives -1, as a failed popen
  // does, so neither can pass for status 0.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace indextest
