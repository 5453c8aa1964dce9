// The production-index procedure: the prompt, the remembered answers of the session and of the
// table file, the four actions, and the open that runs it.
#include "cursor/production_index.h"

#include <cstring>
#include <filesystem>

#include "abi/byte_order.h"
#include "abi/messages.h"
#include "cursor_fixture.h"
#include "cursors.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "storage/dbf/dbf_file.h"

namespace cursortest {
namespace {

// Expected texts are fetched by message number, so the tests do not depend on the wording.
std::string Message(uint16_t number) {
  char text[129] = {};
  EngineGetMessage(number, text, sizeof text);
  return text;
}

// Stops at the end of the array, so a text that fills its field without a terminating null can be
// read too.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// One failed index open and the prompt it must lead to; message, thirdKeyword and thirdHelp are
// message numbers.
struct PromptCase {
  const char* name;
  Result failing;
  bool cdx;
  uint16_t level;
  uint16_t message;
  uint16_t thirdKeyword;  // 0: no third choice
  uint16_t thirdHelp;
};

class IndexPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(IndexPrompt, OffersTheChoicesOfTheSituation) {
  const PromptCase& p = GetParam();
  InputRequestBlock block;
  // The junk shows that BuildIndexPrompt itself empties the places it does not offer; in a zeroed
  // block they would look empty anyway.
  std::memset(&block, 0xAA, sizeof block);
  uint16_t count = BuildIndexPrompt(p.failing, p.cdx, p.level, &block);
  EXPECT_EQ(count, p.thirdKeyword ? 3 : 2);
  EXPECT_EQ(block.requestId, kRequestProductionIndex);
  EXPECT_EQ(block.choiceCount, count);
  // Read-only is preselected and remembering is on, so a handler has to clear the flag if the
  // answer is not to be kept.
  EXPECT_EQ(block.selected, 1);
  EXPECT_EQ(block.remember, 1);
  EXPECT_EQ(Text(block.message), Message(p.message));
  EXPECT_EQ(Text(block.choices[0].keyword), Message(kMsgReadOnlyKeyword));
  EXPECT_EQ(Text(block.choices[0].help), Message(kMsgReadOnlyHelp));
  EXPECT_EQ(Text(block.choices[1].keyword), Message(kMsgCancelKeyword));
  EXPECT_EQ(Text(block.choices[1].help), Message(kMsgCancelHelp));
  EXPECT_EQ(Text(block.choices[2].keyword), p.thirdKeyword ? Message(p.thirdKeyword) : "");
  EXPECT_EQ(Text(block.choices[2].help), p.thirdHelp ? Message(p.thirdHelp) : "");
  EXPECT_EQ(Text(block.choices[3].keyword), "");
}

// With a CDX file the third choice is a rebuild from it. Without one, a damaged index or one of
// another version can be rebuilt, a missing one or one with a bad header can be done without, and
// an unsupported kind leaves two choices. Level 25 takes away both kinds of rebuild.
INSTANTIATE_TEST_SUITE_P(
    Situations, IndexPrompt,
    ::testing::Values(
        PromptCase{"Missing", ErrIndexNotFound, false, 4, kMsgIndexUnusable, kMsgNoIndexKeyword, kMsgNoIndexHelp},
        PromptCase{"HeaderDamaged", ErrHeaderCorrupt, false, 3, kMsgIndexUnusable, kMsgNoIndexKeyword, kMsgNoIndexHelp},
        PromptCase{"KindNotSupported", ErrNotSupported, false, 4, kMsgIndexUnusable, 0, 0},
        PromptCase{"Damaged", ErrIndexDamaged, false, 4, kMsgIndexDamaged, kMsgRebuildIndexKeyword,
                   kMsgRebuildIndexHelp},
        PromptCase{"OtherVersion", ErrIndexVersion, false, 5, kMsgIndexVersion, kMsgRebuildIndexKeyword,
                   kMsgRebuildIndexHelp},
        PromptCase{"DamagedForeignMemo", ErrIndexDamaged, false, 25, kMsgIndexDamaged, 0, 0},
        PromptCase{"MissingWithCdx", ErrIndexNotFound, true, 4, kMsgIndexUnusable, kMsgRebuildFromCdxKeyword,
                   kMsgRebuildFromCdxHelp},
        PromptCase{"KindWithCdx", ErrNotSupported, true, 4, kMsgIndexUnusable, kMsgRebuildFromCdxKeyword,
                   kMsgRebuildFromCdxHelp},
        PromptCase{"CdxForeignMemo", ErrIndexNotFound, true, 25, kMsgIndexUnusable, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Only columns 1 and 3 change: action 1 is invalid once a CDX file is there, action 3 at level 25
// and for a missing index without a CDX file. Validity is wider than the prompt: for a damaged
// index at level 4 all four actions pass, though only three choices are shown. This matters for
// remembered answers, which may come from another situation.
TEST(IndexActionValidity, DependsOnTheCdxFileTheLevelAndTheFailure) {
  struct Case {
    bool cdx;
    uint16_t level;
    Result failing;
    bool valid[4];
  } cases[] = {
      {true, 25, ErrIndexNotFound, {true, false, true, false}}, {true, 4, ErrIndexNotFound, {true, false, true, true}},
      {false, 4, ErrIndexNotFound, {true, true, true, false}},  {false, 4, ErrIndexDamaged, {true, true, true, true}},
      {false, 3, ErrIndexVersion, {true, true, true, true}},
  };
  for (const Case& c : cases)
    for (uint16_t a = 0; a < 4; ++a)
      EXPECT_EQ(IsValidIndexAction(a, c.cdx, c.level, c.failing), c.valid[a])
          << "cdx " << c.cdx << " level " << c.level << " failing " << c.failing << " action " << a;
}

// CUST.DBF announces a production index, so opening it runs the procedure when the index fails.
// PLAIN.DBF announces none and opens without it, which lets a test call the procedure directly.
class ProductionIndexTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    WriteTable("CUST.DBF", KnownFields(), 1, 1);
    WriteTable("PLAIN.DBF", KnownFields(), 1, 0);
  }
  // A cursor on a table without the flag, for running the procedure with any failure.
  TableCursor* Plain() { return OpenOk("PLAIN.DBF"); }
  // A damaged index file beside CUST.DBF: its first page is no MDX header.
  void PutDamagedIndex() { WriteFile("CUST.MDX", Bytes(512, 0)); }
  // The index path leads nowhere, so the outcome rests on the failure passed in. A CDX file is
  // still found beside the table, as a test below shows.
  Result Run(TableCursor* c, Result failing) { return ProductionIndexProcedure(c, failing, "/nowhere/PLAIN.MDX"); }
};

// CUST.DBF announces a production index, and CUST.MDX is not there.
TEST_F(ProductionIndexTest, WithoutAnAnswerTheOpenFailsAndLeavesNothingOpen) {
  const size_t registered = host::RegisteredCursorCount();
  // A start value other than null proves that Open itself stores null when it fails.
  TableCursor* c = reinterpret_cast<TableCursor*>(1);
  EXPECT_EQ(Open("CUST.DBF", &c), ErrIndexNotFound);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(host::RegisteredCursorCount(), registered);
  EXPECT_EQ(XBFINDOBJ(nullptr, kRegistryDbfFile), 0u);
  // Nobody holds the file: an exclusive open succeeds (the parked object goes first, since it
  // would come back in its old share mode).
  EngineCacheReleaseClass(kCacheClassDbf);
  // The index is still missing and there is no handler, so without this answer the procedure would
  // give up again and the open would fail for a reason other than sharing.
  SetSessionWord(kRememberedIndexAnswer | kIndexActionReadOnly);
  TableCursor* again = OpenOk("CUST.DBF", 0, kShareExclusive);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->file->shareMode, kShareExclusive);
}

// An index file that is there is a damaged one; a missing one is missing.
TEST_F(ProductionIndexTest, TheIndexIsLookedForUnderTheCompanionName) {
  TableCursor* c = nullptr;
  PutDamagedIndex();
  // ErrFileCorrupt in place of ErrIndexNotFound is the sign that the companion file was found and
  // read.
  EXPECT_EQ(Open("CUST", &c), ErrFileCorrupt);
  WriteTable("CUST.DAT", KnownFields(), 1, 1);
  // CUST.MDX still lies there but does not belong to CUST.DAT: here the third character of the
  // extension becomes X, so DAT gives DAX.
  EXPECT_EQ(Open("CUST.DAT", &c), ErrIndexNotFound);
  WriteFile("CUST.DAX", Bytes(512, 0));
  EXPECT_EQ(Open("CUST.DAT", &c), ErrFileCorrupt);
  WriteTable("CUST.A", KnownFields(), 1, 1);
  // A one-letter extension is filled up with an underscore so that X lands in third place: A gives
  // A_X.
  WriteFile("CUST.A_X", Bytes(512, 0));
  EXPECT_EQ(Open("CUST.A", &c), ErrFileCorrupt);
  EXPECT_EQ(c, nullptr);
}

TEST_F(ProductionIndexTest, ChoiceOneOpensReadOnlyWithoutOrdersAndIsRemembered) {
  AnswerPrompts();
  prompt_.choice = 1;
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(Text(prompt_.lastBlock.message), Message(kMsgIndexUnusable));
  // Read-only, cancel and, since there is no CDX file, going on without the index.
  EXPECT_EQ(prompt_.lastBlock.choiceCount, 3);
  // The cursor was requested read-write; the answer lowers it to read-only, which is why the
  // insert below is refused.
  EXPECT_EQ(c->openMode, kOpenReadOnly);
  EXPECT_EQ(c->orders, nullptr);
  EXPECT_EQ(c->ops->InsertRecord(c, 0, nullptr, 0), ErrReadOnlyTable);
  // The low three bits hold the action, 0 to 3, and the mark that an answer is kept; the mask
  // drops the bits of other questions.
  EXPECT_EQ(c->file->rememberedActions & 7, kRememberedIndexAnswer | kIndexActionReadOnly);
  EXPECT_EQ(SessionWord() & 7, kRememberedIndexAnswer | kIndexActionReadOnly);
  // The session's answer serves the next open without asking.
  TableCursor* second = OpenOk("CUST.DBF");
  ASSERT_NE(second, nullptr);
  // The handler is still installed, so an unchanged count means that nothing was asked.
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(second->openMode, kOpenReadOnly);
}

TEST_F(ProductionIndexTest, ClearedRememberFlagKeepsTheAnswerOutOfTheSession) {
  AnswerPrompts();
  prompt_.choice = 1;
  prompt_.clearRemember = true;
  SetSessionWord(0x100);  // another question's bits stay
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SessionWord(), 0x100u);
  // The remember flag governs the session word only; the table file keeps the answer either way.
  EXPECT_EQ(c->file->rememberedActions & 7, kRememberedIndexAnswer | kIndexActionReadOnly);
  // The table file's own answer serves a second cursor on it.
  TableCursor* second = OpenOk("CUST.DBF");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
}

// A prompt that ends without a usable choice, and whether giving up then also reaches the session
// word.
struct GiveUpCase {
  const char* name;
  uint16_t answer;
  uint16_t choice;
  Result fail;
  bool inSession;  // the application answered: its remember flag counts
};

class GivingUp : public ProductionIndexTest, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GivingUp, ReturnsTheFailure) {
  AnswerPrompts();
  prompt_.answer = GetParam().answer;
  prompt_.choice = GetParam().choice;
  prompt_.fail = GetParam().fail;
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  // Giving up returns the very failure that was passed in, and the cursor stays read-write.
  EXPECT_EQ(Run(c, ErrIndexNotFound), ErrIndexNotFound);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(c->openMode, kOpenReadWrite);
  // The table file remembers giving up in all six cases, even when the callback declined or
  // failed, so a later run on the same file object need not ask.
  EXPECT_EQ(c->file->rememberedActions & 7, kRememberedIndexAnswer | kIndexActionGiveUp);
  EXPECT_EQ(SessionWord(), GetParam().inSession ? kRememberedIndexAnswer | kIndexActionGiveUp : 0u);
}

// Abort, Declined and CallbackFails carry choice 1, which would mean read-only, to show that a
// choice counts only with answer 3 from a callback that succeeded. Choices 0 and 4 lie outside the
// three places offered.
INSTANTIATE_TEST_SUITE_P(Answers, GivingUp,
                         ::testing::Values(GiveUpCase{"Abort", 2, 1, 0, true},
                                           GiveUpCase{"Declined", kCallbackAnswerDeclined, 1, 0, false},
                                           GiveUpCase{"ChoiceTwo", 3, 2, 0, true},
                                           GiveUpCase{"ChoiceNotOffered", 3, 4, 0, true},
                                           GiveUpCase{"ChoiceZero", 3, 0, 0, true},
                                           GiveUpCase{"CallbackFails", 3, 1, ErrNotSupported, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// AnswerPrompts is not called here, so there is nobody to ask and the failure comes straight back.
TEST_F(ProductionIndexTest, WithoutAHandlerTheAnswerIsGiveUp) {
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Run(c, ErrHeaderCorrupt), ErrHeaderCorrupt);
}

// An unsupported kind without a CDX file has two choices, so a 3 points to an empty place and
// counts as giving up.
TEST_F(ProductionIndexTest, ChoiceThreeIsGivingUpWhereItIsNotOffered) {
  AnswerPrompts();
  prompt_.choice = 3;
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Run(c, ErrNotSupported), ErrNotSupported);
  EXPECT_EQ(prompt_.lastBlock.choiceCount, 2);
}

// Without an answer this file makes the open fail with ErrFileCorrupt, another error than for a
// missing index, yet the prompt offers as many choices.
TEST_F(ProductionIndexTest, ADamagedIndexFileIsAskedAboutLikeAMissingOne) {
  PutDamagedIndex();
  AnswerPrompts();
  prompt_.choice = 1;
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(prompt_.lastBlock.choiceCount, 3);
  EXPECT_EQ(c->openMode, kOpenReadOnly);
  EXPECT_EQ(c->orders, nullptr);
}

// PLAIN.DBF has no flag to clear, so this shows only how choice 3 maps to an action and to
// success; the next test follows it to the header on disk.
TEST_F(ProductionIndexTest, ChoiceThreeWithoutCdxMeansOpenWithoutTheIndex) {
  AnswerPrompts();
  prompt_.choice = 3;
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Run(c, ErrIndexNotFound), 0);
  EXPECT_EQ(Text(prompt_.lastBlock.choices[2].keyword), Message(kMsgNoIndexKeyword));
  EXPECT_EQ(c->file->rememberedActions & 7, kRememberedIndexAnswer | kIndexActionClearFlag);
  EXPECT_EQ(c->openMode, kOpenReadWrite);
}

TEST_F(ProductionIndexTest, ChoiceThreeForAMissingIndexClearsTheHeaderFlagForGood) {
  AnswerPrompts();
  prompt_.choice = 3;
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(Text(prompt_.lastBlock.choices[2].keyword), Message(kMsgNoIndexKeyword));
  // Unlike choice 1, going on without the index leaves the cursor read-write.
  EXPECT_EQ(c->openMode, kOpenReadWrite);
  EXPECT_EQ(c->file->hasProductionIndex, 0);
  ASSERT_EQ(Close(c), 0);
  // The closed file object is parked in the cache together with its remembered answer; releasing
  // it makes the next open start from the header on disk.
  EngineCacheReleaseClass(kCacheClassDbf);
  // Byte 28 of a DBF header is the production-index flag.
  EXPECT_EQ(ReadFile("CUST.DBF")[28], 0);
  // Nothing is remembered any more, and the header no longer announces an index: the next
  // open asks nothing.
  SetSessionWord(0);
  TableCursor* again = OpenOk("CUST.DBF");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(again->openMode, kOpenReadWrite);
}

// Rebuild is no choice for a missing index without a CDX file.
TEST_F(ProductionIndexTest, InvalidSessionAnswerIsForgottenAndTheUserAsked) {
  AnswerPrompts();
  prompt_.choice = 1;
  // The session asks for a rebuild, which is invalid here; 0x100 stands for another question's
  // bits, which must survive.
  SetSessionWord(0x100 | kRememberedIndexAnswer | kIndexActionRebuild);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  EXPECT_EQ(c->openMode, kOpenReadOnly);
  // The new action replaces the bits of the old one instead of being added to them.
  EXPECT_EQ(SessionWord(), 0x100u | kRememberedIndexAnswer | kIndexActionReadOnly);
}

TEST_F(ProductionIndexTest, InvalidSessionAnswerStaysForgottenWhenTheNewOneIsNotToBeKept) {
  AnswerPrompts();
  prompt_.choice = 1;
  prompt_.clearRemember = true;
  SetSessionWord(0x100 | kRememberedIndexAnswer | kIndexActionRebuild);
  TableCursor* c = OpenOk("CUST.DBF");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prompt_.calls, 1);
  // Forgetting clears only the mark that an answer is kept. The rebuild's action bits stay behind
  // and have no effect without the mark, and the new read-only answer does not reach the word.
  EXPECT_EQ(SessionWord(), 0x100u | kIndexActionRebuild);
}

// Giving up is valid for any failure, so the kept answer applies and the failure is returned. The
// handler is installed only to show that it is not called.
TEST_F(ProductionIndexTest, ValidSessionAnswerIsTakenWithoutAsking) {
  AnswerPrompts();
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  SetSessionWord(kRememberedIndexAnswer | kIndexActionGiveUp);
  EXPECT_EQ(Run(c, ErrIndexVersion), ErrIndexVersion);
  EXPECT_EQ(prompt_.calls, 0);
}

TEST_F(ProductionIndexTest, FileAnswerIsTakenWhenTheSessionHasNone) {
  AnswerPrompts();
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  // Set by hand, as an earlier prompt on the same file would have left it.
  c->file->rememberedActions = kRememberedIndexAnswer | kIndexActionReadOnly;
  EXPECT_EQ(Run(c, ErrIndexNotFound), 0);
  EXPECT_EQ(prompt_.calls, 0);
  EXPECT_EQ(c->openMode, kOpenReadOnly);
}

TEST_F(ProductionIndexTest, CdxFileBesideTheTableOffersTheRebuild) {
  // With this file beside the table, the third choice for a missing index turns from going on
  // without it into a rebuild.
  std::filesystem::copy_file(testenv::FixturesDir() + "/repair/CUSTOMER.CDX", Path("PLAIN.CDX"));
  AnswerPrompts();
  prompt_.choice = 3;
  TableCursor* c = Plain();
  ASSERT_NE(c, nullptr);
  // The CDX file's first tag keys a field the table does not have: the rebuild answers the
  // creation's refusal and makes no file, and the cursor holds its file as it did before, shared.
  EXPECT_EQ(Run(c, ErrIndexNotFound), ErrBadIndexDesc);
  EXPECT_FALSE(Exists("PLAIN.MDX"));
  EXPECT_EQ(Text(prompt_.lastBlock.choices[2].keyword), Message(kMsgRebuildFromCdxKeyword));
  // The choice stays remembered although the rebuild failed.
  EXPECT_EQ(c->file->rememberedActions & 7, kRememberedIndexAnswer | kIndexActionRebuild);
  ASSERT_NE(c->file, nullptr);
  ASSERT_NE(c->tableLock, nullptr);
  EXPECT_EQ(c->shareMode, kShareShared);
  EXPECT_EQ(c->file->shareMode, kShareShared);
}

// Both cursors share one file object, so it cannot be reopened for one of them alone. The refusal
// must leave the first cursor as it was: on the same object, with a use count of 2 and in shared
// mode.
TEST_F(ProductionIndexTest, RebuildNeedsTheFileToItself) {
  AnswerPrompts();
  prompt_.choice = 3;
  TableCursor* c = Plain();
  TableCursor* other = Plain();
  ASSERT_NE(other, nullptr);
  // For a damaged index without a CDX file, choice 3 is the rebuild.
  EXPECT_EQ(Run(c, ErrIndexDamaged), ErrReopenFailed);
  EXPECT_EQ(c->file, other->file);
  EXPECT_EQ(c->file->useCount, 2);
  EXPECT_EQ(c->shareMode, kShareShared);
}

}  // namespace
}  // namespace cursortest
