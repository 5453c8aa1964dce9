// The memo decision of a table open: the question and its choices, the answers the session and
// the table file remember, and each answer for a level-3 and a level-4 table whose DBT file is
// gone: no memo, cancel, a new empty memo file with every reference blanked.
#include <filesystem>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "error_stack.h"
#include "file_bytes.h"
#include "frame/driver_globals.h"
#include "memo_tables.h"
#include "sessions.h"
#include "storage/dbf/dbf_memo_decision.h"
#include "storage/memo/memo_file.h"

namespace repairtest {
namespace {

using memotest::Form;

std::string Keyword(const InputRequestBlock& b, int i) { return b.choices[i].keyword; }

// The choices offered, by keyword, with the action each takes.
struct Prompt {
  const char* name;
  Result met;
  bool readOnly;
  std::vector<std::pair<std::string, uint16_t>> choices;
};

const Prompt kPrompts[] = {
    {"MissingDbt",
     ErrMemoFileMissing,
     false,
     {{"Open without memo", kMemoActionNone}, {"Cancel", kMemoActionGiveUp}, {"Create empty memo", kMemoActionEmpty}}},
    {"MissingDbtReadOnly",
     ErrMemoFileMissing,
     true,
     {{"Open without memo", kMemoActionNone}, {"Cancel", kMemoActionGiveUp}}},
    {"Fpt", ErrForeignMemo, false, {{"Use the FPT file", kMemoActionUseFpt}, {"Convert to DBT", kMemoActionConvert}}},
    {"FptReadOnly", ErrForeignMemo, true, {{"Use the FPT file", kMemoActionUseFpt}}},
};

class Prompts : public ::testing::TestWithParam<Prompt> {};

TEST_P(Prompts, OfferTheChoicesThatFit) {
  const Prompt& p = GetParam();
  InputRequestBlock block{};
  uint16_t actions[kInputRequestChoices] = {};
  const uint16_t count = BuildMemoPrompt(p.met, p.readOnly, &block, actions);
  ASSERT_EQ(count, p.choices.size());
  EXPECT_EQ(block.requestId, kRequestMemoFile);
  EXPECT_EQ(block.choiceCount, count);
  EXPECT_EQ(block.selected, 1);
  EXPECT_EQ(block.remember, 1);
  EXPECT_NE(std::string(block.message), "");
  for (uint16_t i = 0; i < count; ++i) {
    EXPECT_EQ(Keyword(block, i), p.choices[i].first);
    EXPECT_EQ(actions[i], p.choices[i].second);
    EXPECT_TRUE(MemoActionFits(actions[i], p.met, p.readOnly));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Prompts, ::testing::ValuesIn(kPrompts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoActions, FitTheResultTheyAnswer) {
  EXPECT_TRUE(MemoActionFits(kMemoActionNone, ErrForeignMemo, true));
  EXPECT_FALSE(MemoActionFits(kMemoActionGiveUp, ErrForeignMemo, false));
  EXPECT_FALSE(MemoActionFits(kMemoActionEmpty, ErrForeignMemo, false));
  EXPECT_FALSE(MemoActionFits(kMemoActionUseFpt, ErrMemoFileMissing, false));
  EXPECT_FALSE(MemoActionFits(kMemoActionConvert, ErrMemoFileMissing, false));
  // What writes is never taken for a table that may only be read.
  EXPECT_FALSE(MemoActionFits(kMemoActionEmpty, ErrMemoFileMissing, true));
  EXPECT_FALSE(MemoActionFits(kMemoActionConvert, ErrForeignMemo, true));
  EXPECT_FALSE(MemoActionFits(320, ErrMemoFileMissing, false));
}

const std::vector<Value> kValues = {std::string("first value"), std::nullopt, std::string(700, 'x'),
                                    std::string("last")};

// A level-3 (0x83) and a level-4 (0x8B) table whose DBT file was removed.
struct Missing {
  const char* name;
  uint8_t version;
  Form form;
};

class MissingDbt : public MemoRepairTest, public ::testing::WithParamInterface<Missing> {
 protected:
  std::string Make() {
    const Missing& m = GetParam();
    const std::string path = WriteMemoTable(dir_, "T", {m.version, m.form, 1024, 0, kValues});
    std::filesystem::remove(dir_.File("T.DBT"));
    return path;
  }
  uint16_t NullKind() const { return GetParam().version == 0x83 ? kMemoKindLevel3 : kMemoKindLevel4; }
};

TEST_P(MissingDbt, OpenWithoutMemoReadsEveryValueAsEmptyAndChangesNothing) {
  const std::string path = Make();
  const Bytes before = testenv::ReadFileBytes(path);
  AnswerWith(Answer{kCallbackAnswerFilledIn, 1});
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(lastQuestion_.choiceCount, 3);
  uint16_t kind = 0;
  ASSERT_EQ(o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, NullKind());
  for (const Value& v : Values(o.file)) EXPECT_EQ(v.value_or(""), "");
  uint8_t reference[10];
  EXPECT_EQ(o.file->memo->ops->StartValue(o.file->memo, 3, nullptr, reference), ErrWriteFailed);
  EXPECT_EQ(o.file->rememberedActions & (kRememberedMemoAnswer | kRememberedMemoAction),
            kRememberedMemoAnswer | kMemoActionNone);
  Close(o);
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("T.DBT")));
}

// A table opened without memo data does not come back from parking so: it is opened afresh,
// and the question asked again.
TEST_P(MissingDbt, WithoutMemoDataAParkedTableIsAskedAgain) {
  const std::string path = Make();
  AnswerWith(Answer{kCallbackAnswerFilledIn, 1});
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  CloseToPark(o, path);
  ASSERT_EQ(OpenAt(path, &o), 0);
  EXPECT_EQ(asked_, 2);
}

// Cancel, the abort answer and a remembered give-up all fail the open with the result met and
// leave nothing open.
TEST_P(MissingDbt, GivingUpFailsTheOpen) {
  const std::string path = Make();
  for (const Answer& a : {Answer{kCallbackAnswerFilledIn, 2}, Answer{kCallbackAnswerAbort, 1}}) {
    AnswerWith(a);
    Open o;
    EXPECT_EQ(OpenAt(path, &o), ErrMemoFileMissing);
    EXPECT_EQ(o.file, nullptr);
  }
  EXPECT_EQ(asked_, 2);
  EXPECT_EQ(EngineCacheFindParked(path.c_str(), kCacheClassDbf), nullptr);
  EXPECT_EQ(g_driver.lockManager->fileCount, 0);
}

// The new memo file has the form the version byte names; every reference is blank, and the
// table takes new values and opens again without a question.
TEST_P(MissingDbt, AnEmptyMemoFileBlanksEveryReference) {
  const std::string path = Make();
  AnswerWith(Answer{kCallbackAnswerFilledIn, 3});
  Open o;
  ASSERT_EQ(OpenAt(path, &o, 0), 0) << "a shared open is held exclusively for the rebuild";
  EXPECT_EQ(o.file->shareMode, 0);
  for (const std::string& reference : References(path)) EXPECT_EQ(reference, std::string(10, ' '));
  const Bytes memo = testenv::ReadFileBytes(dir_.File("T.DBT"));
  if (GetParam().version == 0x83) {
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(LoadLe32(memo.data()), 1u);
  } else {
    ASSERT_EQ(memo.size(), 1024u);
    EXPECT_EQ(LoadLe32(memo.data()), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memo.data() + 8)), "T");
    EXPECT_EQ(LoadLe16(memo.data() + 18), 0x0102);
    EXPECT_EQ(LoadLe16(memo.data() + 20), 1024);
  }
  std::string reference;
  ASSERT_EQ(memotest::WriteValue(o.file->memo, "a new value", std::string(10, ' '), &reference), 0);
  std::string value;
  ASSERT_EQ(memotest::ReadValue(o.file->memo, reference, &value), 0);
  EXPECT_EQ(value, "a new value");
  Close(o);
  asked_ = 0;
  EXPECT_EQ(Summary(ReadBack(path)), Summary(std::vector<Value>(kValues.size())));
  EXPECT_EQ(asked_, 0);
}

// A file that ends before the records its header counts: the references of the records it
// holds are blanked, and nothing is written past its end.
TEST_P(MissingDbt, ARebuildWritesNoRecordTheFileDoesNotHold) {
  const std::string path = Make();
  Bytes table = testenv::ReadFileBytes(path);
  StoreLe32(table.data() + 4, LoadLe32(table.data() + 4) + 3);
  testenv::WriteFileBytes(path, table);
  AnswerWith(Answer{kCallbackAnswerFilledIn, 3});
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  Close(o);
  const Bytes after = testenv::ReadFileBytes(path);
  EXPECT_EQ(after.size(), table.size());
  const std::vector<std::string> references = References(path);
  EXPECT_EQ(references.size(), kValues.size());
  for (const std::string& reference : references) EXPECT_EQ(reference, std::string(10, ' '));
}

// A table file another program holds cannot be held exclusively: the rebuild fails and leaves
// the table as it was, without a memo file.
TEST_P(MissingDbt, ARebuildOfATableInUseElsewhereChangesNothing) {
  const std::string path = Make();
  const Bytes before = testenv::ReadFileBytes(path);
  uint16_t other = 0;
  ASSERT_EQ(EngineFileOpen(path.c_str(), kFileModeShared, &other, 0), 0);
  AnswerWith(Answer{kCallbackAnswerFilledIn, 3});
  Open o;
  EXPECT_NE(OpenAt(path, &o, 0), 0);
  EngineFileClose(other);
  EXPECT_EQ(testenv::ReadFileBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("T.DBT")));
}

// Without anyone to ask, the default holds: no memo data.
TEST_P(MissingDbt, WithoutAnAnswerTheTableOpensWithoutMemo) {
  const std::string path = Make();
  AnswerWith(std::nullopt);
  Open o;
  ASSERT_EQ(OpenAt(path, &o), 0);
  uint16_t kind = 0;
  o.file->memo->ops->GetMemoInfo(o.file->memo, &kind, nullptr, nullptr);
  EXPECT_EQ(kind, NullKind());
  EXPECT_EQ(host::RememberedAnswers(host::CurrentSession()), 0u) << "no answer is remembered for the session";
}

INSTANTIATE_TEST_SUITE_P(Levels, MissingDbt,
                         ::testing::Values(Missing{"Level3", 0x83, Form::Dbt3}, Missing{"Level4", 0x8B, Form::Dbt4}),
                         [](const auto& info) { return std::string(info.param.name); });

class RememberedAnswers : public MemoRepairTest {
 protected:
  void SetUp() override {
    MemoRepairTest::SetUp();
    path_ = WriteMemoTable(dir_, "T", {0x83, Form::Dbt3, 512, 0, kValues});
    std::filesystem::remove(dir_.File("T.DBT"));
  }
  uint32_t Session() const { return host::RememberedAnswers(host::CurrentSession()); }
  std::string path_;
};

// An answer the application asks to keep is taken for the next table without a question.
TEST_F(RememberedAnswers, AKeptAnswerIsTakenForTheNextTable) {
  AnswerWith(Answer{kCallbackAnswerFilledIn, 1, true});
  Open o;
  ASSERT_EQ(OpenAt(path_, &o), 0);
  EXPECT_EQ(Session() & (kRememberedMemoAnswer | kRememberedMemoAction), kRememberedMemoAnswer | kMemoActionNone);
  Close(o);
  EngineCacheReleaseClass(kCacheClassDbf);
  const std::string other = WriteMemoTable(dir_, "U", {0x83, Form::Dbt3, 512, 0, kValues});
  std::filesystem::remove(dir_.File("U.DBT"));
  ASSERT_EQ(OpenAt(other, &o), 0);
  EXPECT_EQ(asked_, 1);
}

// A remembered action that does not answer this result is forgotten, and the application asked.
TEST_F(RememberedAnswers, AnActionThatDoesNotFitIsForgotten) {
  for (uint16_t action : {kMemoActionUseFpt, kMemoActionConvert}) {
    host::SetRememberedAnswers(host::CurrentSession(), kRememberedMemoAnswer | action | 0x4);
    asked_ = 0;
    AnswerWith(Answer{kCallbackAnswerFilledIn, 2});
    Open o;
    EXPECT_EQ(OpenAt(path_, &o), ErrMemoFileMissing);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(Session() & kRememberedMemoAnswer, 0u);
    EXPECT_EQ(Session() & 0x4, 0x4u) << "the production index's answer stays";
  }
}

// A remembered empty memo file is no answer for a table opened for reading.
TEST_F(RememberedAnswers, AWritingActionIsNoAnswerForReading) {
  host::SetRememberedAnswers(host::CurrentSession(), kRememberedMemoAnswer | kMemoActionEmpty);
  AnswerWith(Answer{kCallbackAnswerFilledIn, 1});
  Open o;
  ASSERT_EQ(OpenAt(path_, &o, 1, 1), 0);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(lastQuestion_.choiceCount, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("T.DBT")));
}

TEST_F(RememberedAnswers, ARememberedEmptyMemoFileIsMadeWithoutAQuestion) {
  host::SetRememberedAnswers(host::CurrentSession(), kRememberedMemoAnswer | kMemoActionEmpty);
  AnswerWith(Answer{kCallbackAnswerFilledIn, 2});
  Open o;
  ASSERT_EQ(OpenAt(path_, &o), 0);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("T.DBT")));
}

}  // namespace
}  // namespace repairtest
