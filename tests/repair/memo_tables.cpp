/*
 * Builds small DBF tables with memo files on disk, scripts the reply to the engine's input
 * request, and reads the memo values back in a form tests can compare. WriteMemoTable makes the
 * file pair, Values and ReadBack fetch values through the driver, and References takes the raw
 * NOTE fields from the file without it. Questions reach the fixture through the free Respond,
 * whose context pointer is the fixture itself. The handler and answer_ are shared state that
 * AnswerWith sets together, so the handler is installed only while there is an answer to give.
 */
#include "memo_tables.h"

#include <cstdio>

#include "abi/byte_order.h"
#include "config.h"
#include "engine/binding.h"
#include "file_bytes.h"
#include "file_times.h"
#include "sessions.h"
#include "storage/dbf/dbf_format.h"

namespace repairtest {

std::string Summary(const std::vector<Value>& values) {
  std::string s;
  for (const Value& v : values) {
    if (!v) {
      s += "- ";
      continue;
    }
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : *v) hash = (hash ^ c) * 1099511628211ull;
    // The longest text is 20 digits, a colon, 16 hex digits, a space and the NUL: 39 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx ", v->size(), static_cast<unsigned long long>(hash));
    // A read failure recorded by Values is shown as it is, so a mismatch names the error code
    // instead of a hash.
    s += v->rfind("<failed", 0) == 0 ? *v + " " : text;
  }
  return s;
}

std::string WriteMemoTable(const testenv::TempDir& dir, const std::string& name, const MemoTable& t) {
  const std::vector<dbf::NewField> fields = {{"NAME", PhysCharacter, 10, 0, 0}, {"NOTE", PhysMemo, 10, 0, 0}};
  const auto records = static_cast<uint32_t>(t.values.size());
  Bytes table = dbftest::MakeTable(fields, records, t.version == dbf::kVersionDbt4 ? 4 : 3);
  table[dbf::kVersion] = t.version;
  table[dbf::kLanguageId] = t.languageId;
  // Absent values take no block, so blocks runs parallel to stored, not to the records: for {a,
  // none, b}, record 3 uses blocks[1].
  std::vector<std::string> stored;
  for (const Value& v : t.values)
    if (v) stored.push_back(*v);
  std::vector<uint32_t> blocks;
  Bytes memo = t.form == memotest::Form::Fpt    ? memotest::FptFile(t.blockSize, stored, &blocks)
               : t.form == memotest::Form::Dbt4 ? memotest::Dbt4File(t.blockSize, stored, &blocks)
                                                : memotest::Dbt3File(stored, &blocks);
  const uint16_t headerLength = LoadLe16(table.data() + dbf::kHeaderLength);
  const uint16_t recordLength = LoadLe16(table.data() + dbf::kRecordLength);
  size_t next = 0;
  for (uint32_t i = 0; i < records; ++i) {
    uint8_t* record = table.data() + headerLength + i * recordLength;
    char text[16];
    // Always ten characters, the width of NAME: record 1 gives R1 and eight blanks. The modulo
    // keeps the number within nine digits. The copy goes to record + 1, past the deletion flag.
    std::snprintf(text, sizeof text, "R%-9u", (i + 1) % 1000000000u);
    std::memcpy(record + 1, text, 10);
    const std::string reference = t.values[i] ? memotest::Reference(blocks[next++]) : std::string(10, ' ');
    std::memcpy(record + kNoteOffset, reference.data(), 10);
  }
  const std::string path = dir.File(name + ".DBF");
  testenv::WriteFileBytes(path, table);
  testenv::WriteFileBytes(dir.File(name + (t.form == memotest::Form::Fpt ? ".FPT" : ".DBT")), memo);
  return path;
}

namespace {

Result Respond(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
  auto* test = static_cast<MemoRepairTest*>(context);
  return test->Respond(call, answer);
}

}  // namespace

Result MemoRepairTest::Respond(const host::CallbackInvocation& call, uint16_t* answer) {
  ++asked_;
  // Copied before the reply is written, because the choice goes back in the same block.
  std::memcpy(&lastQuestion_, call.data, sizeof lastQuestion_);
  auto* block = reinterpret_cast<InputRequestBlock*>(call.data);
  block->selected = answer_->selected;
  block->remember = answer_->remember ? 1 : 0;
  *answer = answer_->answer;
  return 0;
}

void MemoRepairTest::SetUp() {
  DbfFileTest::SetUp();
  host::SetRememberedAnswers(host::CurrentSession(), 0);
}

void MemoRepairTest::TearDown() {
  // The handler holds a raw pointer to this fixture, so it must go before the fixture does.
  host::SetCallbackHandler(kCallbackInputRequest, nullptr, nullptr);
  host::SetRememberedAnswers(host::CurrentSession(), 0);
  host::ClearConfig();
  DbfFileTest::TearDown();
}

void MemoRepairTest::AnswerWith(std::optional<Answer> answer) {
  answer_ = answer;
  host::SetCallbackHandler(kCallbackInputRequest, answer ? repairtest::Respond : nullptr, this);
}

void MemoRepairTest::ConfigureLevel(int level) {
  const std::string ini = dir_.File("orval.ini");
  // Level 0 loads this empty file, so no LEVEL is configured.
  testenv::WriteFileBytes(ini, {});
  if (level) {
    const std::string text = "[DRIVERS/VELLO/TABLE CREATE]\nLEVEL = " + std::to_string(level) + "\n";
    testenv::WriteFileBytes(ini, Bytes(text.begin(), text.end()));
  }
  ASSERT_EQ(host::LoadConfig(ini), 0);
}

void MemoRepairTest::CloseToPark(Open& o, const std::string& path) {
  // The times are set before the close, which is when parking is decided.
  ASSERT_TRUE(testenv::SetFileTimes(path));
  ASSERT_EQ(Close(o), 0);
  ASSERT_NE(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
}

Result MemoRepairTest::OpenAt(const std::string& path, Open* out, uint16_t shareMode, uint16_t readOnly) {
  return OpenTable(path, out, shareMode, readOnly);
}

// An unreadable record ends the list early and fails the test; an unreadable memo only puts its
// error code in that value's place, and the later records are still read.
std::vector<Value> MemoRepairTest::Values(DbfFile* f) {
  std::vector<Value> values;
  for (uint32_t record = 1; record <= f->recordCount; ++record) {
    uint8_t* image = nullptr;
    if (f->ops->ReadRecord(f, record, &image) != 0) {
      ADD_FAILURE() << "record " << record << " cannot be read";
      break;
    }
    const std::string reference(reinterpret_cast<const char*>(image + kNoteOffset), 10);
    uint32_t block = 0;
    ParseMemoReference(image + kNoteOffset, &block);
    if (block == 0) {
      values.emplace_back();
      continue;
    }
    std::string value;
    if (Result r = memotest::ReadValue(f->memo, reference, &value)) {
      char text[32];
      std::snprintf(text, sizeof text, "<failed 0x%04X>", r);
      value = text;
    }
    values.emplace_back(value);
  }
  return values;
}

std::vector<Value> MemoRepairTest::ReadBack(const std::string& path) {
  // AnswerWith overwrites answer_, so the script is kept here and put back at the end.
  const std::optional<Answer> saved = answer_;
  AnswerWith(std::nullopt);
  // A parked object would answer from what it read before.
  EngineCacheReleaseClass(kCacheClassDbf);
  Open o;
  const Result r = OpenTable(path, &o, 1, 1);
  EXPECT_EQ(r, 0) << "the table does not open again";
  std::vector<Value> values = r == 0 ? Values(o.file) : std::vector<Value>{};
  if (r == 0) Close(o);
  // The object of this read-only open must not stay parked for the test's next open.
  EngineCacheReleaseClass(kCacheClassDbf);
  AnswerWith(saved);
  return values;
}

std::vector<std::string> MemoRepairTest::References(const std::string& path) {
  const Bytes table = testenv::ReadFileBytes(path);
  const uint16_t headerLength = LoadLe16(table.data() + dbf::kHeaderLength);
  const uint16_t recordLength = LoadLe16(table.data() + dbf::kRecordLength);
  // The records the file holds, whatever the header counts.
  const uint32_t counted = LoadLe32(table.data() + dbf::kRecordCount);
  // The division drops a partial tail: with 21-byte records, 64 bytes after the header hold 3.
  const uint32_t held = static_cast<uint32_t>((table.size() - headerLength) / recordLength);
  const uint32_t records = counted < held ? counted : held;
  std::vector<std::string> references;
  for (uint32_t i = 0; i < records; ++i)
    references.emplace_back(reinterpret_cast<const char*>(table.data() + headerLength + i * recordLength + kNoteOffset),
                            10);
  return references;
}

}  // namespace repairtest
