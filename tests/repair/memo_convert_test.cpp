// The FPT file of a 0xF5 table: opened as it is, or converted into a DBT file. A conversion
// keeps every value, and the records their references where the new form has the FPT file's
// block size; a conversion that fails, or whose process is killed, at any write leaves a table
// that reads every value from the memo file its header names.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "file_bytes.h"
#include "memo_tables.h"
#include "sessions.h"
#include "storage/dbf/dbf_format.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/memo/memo_file.h"
#include "write_failure.h"

namespace repairtest {
namespace {

using memotest::Form;

constexpr uint16_t kChoiceUseFpt = 1;
constexpr uint16_t kChoiceConvert = 2;

// Values of every kind a memo holds: text over several lines, every byte value, more than one
// copy buffer, an empty stored value, none at all.
std::vector<Value> Samples(bool withEndOfValueByte) {
  std::string bytes = memotest::AllBytes(300, 7);
  if (!withEndOfValueByte)
    for (char& c : bytes)
      if (c == 0x1A) c = 'Z';
  return {std::string("line one\r\nline two"),
          std::nullopt,
          bytes,
          std::string(70000, 'L'),
          std::string(),
          std::string("z")};
}

// Values copied to new blocks: an empty one gets no block, and so a blank reference.
std::vector<Value> Compacted(std::vector<Value> values) {
  for (Value& v : values)
    if (v && v->empty()) v.reset();
  return values;
}

class ConvertTest : public MemoRepairTest {
 protected:
  // The table's files are made again; a parked object of the last open must not answer for them.
  std::string Make(uint16_t blockSize, std::vector<Value> values, uint8_t languageId = 0) {
    EngineCacheReleaseClass(kCacheClassDbf);
    values_ = values;
    return WriteMemoTable(dir_, "T", {dbf::kVersionForeignMemo, Form::Fpt, blockSize, languageId, values});
  }
  Result Convert(const std::string& path) {
    AnswerWith(Answer{kCallbackAnswerFilledIn, kChoiceConvert});
    Open o;
    const Result r = OpenAt(path, &o, 0);
    if (r == 0) {
      level_ = o.file->level;
      Close(o);
    }
    return r;
  }
  Bytes Header(const std::string& path) {
    Bytes b = testenv::ReadFileBytes(path);
    b.resize(32);
    return b;
  }
  bool Exists(const char* name) const { return std::filesystem::exists(dir_.File(name)); }
  std::vector<Value> values_;
  uint16_t level_ = 0;
};

// Opened for reading there is one choice: the FPT file, without a question; the table file
// remembers it, the session (which keeps the application's answers) does not.
TEST_F(ConvertTest, ForReadingTheFptFileOpensWithoutAQuestion) {
  const std::string path = Make(64, Samples(true));
  AnswerWith(Answer{kCallbackAnswerFilledIn, kChoiceConvert});
  Open o;
  ASSERT_EQ(OpenAt(path, &o, 1, 1), 0);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(o.file->level, dbf::kLevelForeign);
  uint16_t kind = 0;
  o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr);
  EXPECT_EQ(kind, kMemoKindFpt);
  EXPECT_EQ(Summary(MemoRepairTest::Values(o.file)), Summary(values_));
  EXPECT_EQ(o.file->rememberedActions & kRememberedMemoAction, kMemoActionUseFpt);
  EXPECT_EQ(host::RememberedAnswers(host::CurrentSession()), 0u);
}

TEST_F(ConvertTest, TheFptFileAsItIs) {
  const std::string path = Make(64, Samples(true));
  const Bytes before = testenv::ReadFileBytes(path);
  AnswerWith(Answer{kCallbackAnswerFilledIn, kChoiceUseFpt});
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(lastQuestion_.choiceCount, 2);
  EXPECT_EQ(o.file->level, dbf::kLevelForeign);
  EXPECT_EQ(Summary(MemoRepairTest::Values(o.file)), Summary(values_));
  Close(o);
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
}

// With the configured level 5 the new file is a level-4 DBT of the FPT file's block size: every
// value keeps its block, the records their references; the header names the default language
// driver; the FPT file is gone.
TEST_F(ConvertTest, ALevel4DbtKeepsEveryReference) {
  const std::string path = Make(64, Samples(true));
  const std::vector<std::string> references = References(path);
  ASSERT_EQ(Convert(path), 0);
  EXPECT_FALSE(Exists("T.FPT"));
  const Bytes header = Header(path);
  EXPECT_EQ(header[dbf::kVersion], dbf::kVersionDbt4);
  EXPECT_EQ(header[dbf::kLanguageId], 0x1B);
  EXPECT_EQ(level_, 4);
  EXPECT_EQ(References(path), references);
  const Bytes memo = testenv::ReadFileBytes(dir_.File("T.DBT"));
  EXPECT_EQ(LoadLe16(memo.data() + 18), 0x0102);
  EXPECT_EQ(LoadLe16(memo.data() + 20), 64);
  EXPECT_EQ(memo.size() % 64, 0u) << "the file ends on a block boundary";
  EXPECT_EQ(LoadLe32(memo.data()), memo.size() / 64) << "the next free block is the file's end";
  EXPECT_EQ(Summary(ReadBack(path)), Summary(values_));
}

// A parked table comes back with the memo file the decision left it: the FPT file used as it
// is, or the DBT file it was converted into, without a question.
TEST_F(ConvertTest, AParkedTableComesBackWithTheMemoFileItWasLeft) {
  const std::string path = Make(64, Samples(true));
  AnswerWith(Answer{kCallbackAnswerFilledIn, kChoiceUseFpt});
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  CloseToPark(o, path);
  ASSERT_EQ(OpenAt(path, &o), 0);
  EXPECT_EQ(asked_, 1);
  uint16_t kind = 0;
  o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr);
  EXPECT_EQ(kind, kMemoKindFpt);
  EXPECT_EQ(Summary(MemoRepairTest::Values(o.file)), Summary(values_));
  ASSERT_EQ(Close(o), 0);

  ASSERT_EQ(Convert(Make(64, Samples(true))), 0);
  ASSERT_NE(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  asked_ = 0;
  ASSERT_EQ(OpenAt(path, &o, 0), 0);
  EXPECT_EQ(asked_, 0);
  o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr);
  EXPECT_EQ(kind, kMemoKindLevel4);
  EXPECT_EQ(Summary(MemoRepairTest::Values(o.file)), Summary(values_));
}

// A level-3 DBT keeps the references when the FPT file's blocks are 512 bytes, and copies the
// values compactly otherwise; either way every value reads as before.
class Level3Targets : public ConvertTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(Level3Targets, ReadEveryValueAsBefore) {
  ConfigureLevel(3);
  const std::string path = Make(GetParam(), Samples(false));
  const std::vector<std::string> references = References(path);
  ASSERT_EQ(Convert(path), 0);
  EXPECT_FALSE(Exists("T.FPT"));
  const Bytes header = Header(path);
  EXPECT_EQ(header[dbf::kVersion], dbf::kVersionDbt3);
  EXPECT_EQ(header[dbf::kLanguageId], 0);
  EXPECT_EQ(level_, 3);
  EXPECT_EQ(References(path) == references, GetParam() == 512);
  EXPECT_EQ(testenv::ReadFileBytes(dir_.File("T.DBT")).size() % 512, 0u);
  EXPECT_EQ(Summary(ReadBack(path)), Summary(GetParam() == 512 ? values_ : Compacted(values_)));
}

// The level-3 form cannot hold a value with the byte that ends its values: the conversion
// fails, and the table stays with its FPT file as it was.
TEST_P(Level3Targets, RefuseAValueTheFormCannotHold) {
  ConfigureLevel(3);
  const std::string path = Make(GetParam(), Samples(true));
  const Bytes table = testenv::ReadFileBytes(path);
  const Bytes fpt = testenv::ReadFileBytes(dir_.File("T.FPT"));
  EXPECT_EQ(Convert(path), ErrIncompatibleForm);
  EXPECT_EQ(testenv::ReadFileBytes(path), table);
  EXPECT_EQ(testenv::ReadFileBytes(dir_.File("T.FPT")), fpt);
  EXPECT_FALSE(Exists("T.DBT"));
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, Level3Targets, ::testing::Values(512, 64));

// A code-page mark of another program stays in the header, and the table at the level it gives.
TEST_F(ConvertTest, ACodePageMarkStays) {
  const std::string path = Make(128, Samples(true), 0x03);
  ASSERT_EQ(Convert(path), 0);
  EXPECT_EQ(Header(path)[dbf::kLanguageId], 0x03);
  EXPECT_EQ(Header(path)[dbf::kVersion], dbf::kVersionDbt4);
  EXPECT_EQ(level_, dbf::kLevelForeign);
  EXPECT_EQ(Summary(ReadBack(path)), Summary(values_));
}

// Two records that refer to one value keep referring to one value.
TEST_F(ConvertTest, ASharedValueIsCopiedOnce) {
  const std::string path = Make(64, {std::string("shared"), std::string("other")});
  Bytes table = testenv::ReadFileBytes(path);
  const uint16_t headerLength = LoadLe16(table.data() + dbf::kHeaderLength);
  const uint16_t recordLength = LoadLe16(table.data() + dbf::kRecordLength);
  std::memcpy(table.data() + headerLength + recordLength + kNoteOffset, table.data() + headerLength + kNoteOffset, 10);
  testenv::WriteFileBytes(path, table);
  ASSERT_EQ(Convert(path), 0);
  EXPECT_EQ(Summary(ReadBack(path)), Summary({std::string("shared"), std::string("shared")}));
}

// Values that overlap in a damaged FPT file cannot both keep their blocks: refused, the table
// as it was.
TEST_F(ConvertTest, OverlappingValuesAreRefused) {
  const std::string path = Make(64, {std::string(200, 'a'), std::string("b")});
  Bytes table = testenv::ReadFileBytes(path);
  const uint16_t headerLength = LoadLe16(table.data() + dbf::kHeaderLength);
  const uint16_t recordLength = LoadLe16(table.data() + dbf::kRecordLength);
  uint32_t first = 0;
  ParseMemoReference(table.data() + headerLength + kNoteOffset, &first);
  // The second value's header moves into the first value's blocks.
  Bytes fpt = testenv::ReadFileBytes(dir_.File("T.FPT"));
  const uint32_t inside = first + 1;
  StoreBe32(fpt.data() + inside * 64, 1);
  StoreBe32(fpt.data() + inside * 64 + 4, 1);
  testenv::WriteFileBytes(dir_.File("T.FPT"), fpt);
  const std::string moved = memotest::Reference(inside);
  std::memcpy(table.data() + headerLength + recordLength + kNoteOffset, moved.data(), 10);
  testenv::WriteFileBytes(path, table);
  EXPECT_EQ(Convert(path), ErrMemoCorrupt);
  EXPECT_EQ(testenv::ReadFileBytes(path), table);
  EXPECT_TRUE(Exists("T.FPT"));
  EXPECT_FALSE(Exists("T.DBT"));
}

// Blocks too small for a level-4 header: the values are copied into blocks of the configured size.
TEST_F(ConvertTest, BlocksSmallerThanALevel4HeaderAreCopiedCompactly) {
  const std::string path = Make(16, Samples(true));
  ASSERT_EQ(Convert(path), 0);
  EXPECT_EQ(LoadLe16(testenv::ReadFileBytes(dir_.File("T.DBT")).data() + 20), 1024);
  EXPECT_EQ(Summary(ReadBack(path)), Summary(Compacted(values_)));
}

// A write failure at any point of the conversion: the open fails, and the table reads every
// value from the memo file its header names. The file whose writes fail, the level configured,
// the FPT block size. (Values copied compactly into a level-3 file change the references: a
// failure while those are written leaves the table damaged, so only the copy is failed here.)
struct Failing {
  const char* name;
  const char* file;
  int level;
  uint16_t blockSize;
};

class FailedConversions : public ConvertTest, public ::testing::WithParamInterface<Failing> {};

TEST_P(FailedConversions, LeaveEveryValueReadable) {
  const Failing& c = GetParam();
  if (c.level) ConfigureLevel(c.level);
  // How much the file takes in a conversion that succeeds bounds the failure points.
  std::string path = Make(c.blockSize, Samples(c.level != 3));
  ASSERT_EQ(Convert(path), 0);
  const uint64_t written = std::filesystem::file_size(dir_.File(c.file));
  int converted = 0, failed = 0;
  for (uint64_t budget = 0; budget <= written + 64; budget += budget < 64 ? 7 : 509) {
    SCOPED_TRACE(budget);
    std::filesystem::remove(dir_.File("T.DBT"));
    path = Make(c.blockSize, Samples(c.level != 3));
    host::FailWritesAfter(c.file, budget);
    const Result r = Convert(path);
    const bool happened = host::WriteFailureHappened();
    host::ClearWriteFailure();
    EXPECT_EQ(r != 0, happened) << std::hex << r;
    (r ? failed : converted) += 1;
    EXPECT_EQ(Summary(ReadBack(path)), Summary(r == 0 && c.level == 3 ? Compacted(values_) : values_));
    const bool foreign = Header(path)[dbf::kVersion] == dbf::kVersionForeignMemo;
    EXPECT_TRUE(!foreign || Exists("T.FPT"));
  }
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Points, FailedConversions,
                         ::testing::Values(Failing{"InPlaceDbt", "T.DBT", 0, 64}, Failing{"InPlaceDbf", "T.DBF", 0, 64},
                                           Failing{"CompactDbt", "T.DBT", 3, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// The process killed at a write of the conversion, with the bytes before it on disk: whichever
// write it is, the table reads every value from the memo file its header names, and while the
// header still names the FPT file, that file is there.
TEST_F(ConvertTest, AKilledConversionLeavesEveryValueReadable) {
  std::string path = Make(64, Samples(true));
  ASSERT_EQ(Convert(path), 0);
  const uint64_t dbtBytes = std::filesystem::file_size(dir_.File("T.DBT"));
  struct Point {
    const char* file;
    uint64_t bytes;
  };
  std::vector<Point> points;
  for (uint64_t b = 0; b < dbtBytes; b += b < 64 ? 5 : 4093) points.push_back({"T.DBT", b});
  for (uint64_t b = 0; b < 40; b += 3) points.push_back({"T.DBF", b});
  int killed = 0;
  for (const Point& p : points) {
    SCOPED_TRACE(std::string(p.file) + " " + std::to_string(p.bytes));
    std::filesystem::remove(dir_.File("T.DBT"));
    path = Make(64, Samples(true));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      host::KillAtWriteAfter(p.file, p.bytes);
      Convert(path);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed;
    EXPECT_EQ(Summary(ReadBack(path)), Summary(values_));
    const bool foreign = Header(path)[dbf::kVersion] == dbf::kVersionForeignMemo;
    EXPECT_TRUE(!foreign || Exists("T.FPT"));
  }
  EXPECT_GT(killed, static_cast<int>(points.size()) / 2);
}

}  // namespace
}  // namespace repairtest
