// Callbacks by kind: the driver's EngineInvokeCallback reaches the handler the application
// registered on its Engine, and the typed views read and fill the blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "code_printer.h"
#include "orval/engine.h"
#include "services.h"

namespace {

// Checks the way from a driver's callback to the application's handler, and the byte layout of the
// blocks passed along. EngineInvokeCallback takes the cursor, a word, the kind, the block length,
// the block and a place for the answer; the handler set on the Engine for that kind sees them as a
// CallbackCall, and its return value becomes the answer. Each CallbackTest starts an Engine of its
// own. The CallbackBlocks tests need none: they lay out bytes by hand and run the typed views over
// them.
class CallbackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(orval::Engine::Start({}, &engine_).ok()); }
  std::unique_ptr<orval::Engine> engine_;
};

TEST_F(CallbackTest, TheHandlerOfTheKindAnswers) {
  int calls = 0;
  engine_->SetCallback(orval::CallbackKind::TableChanged, [&](orval::CallbackCall& c) -> uint16_t {
    ++calls;
    EXPECT_EQ(c.cursor, 77u);
    EXPECT_EQ(c.word, 0);
    EXPECT_EQ(c.kind, orval::CallbackKind::TableChanged);
    EXPECT_TRUE(c.data.empty());
    return orval::kAnswerDeclined;
  });
  uint16_t answer = 1;
  EXPECT_EQ(host::EngineInvokeCallback(77, 0, 5, 0, nullptr, &answer), 0);
  EXPECT_EQ(answer, orval::kAnswerDeclined);
  EXPECT_EQ(calls, 1);

  // Another kind has no handler: refused, the answer untouched.
  answer = 1;
  EXPECT_NE(host::EngineInvokeCallback(77, 0, 18, 0, nullptr, &answer), 0);
  EXPECT_EQ(answer, 1);

  // Removed again.
  engine_->SetCallback(orval::CallbackKind::TableChanged, nullptr);
  EXPECT_NE(host::EngineInvokeCallback(77, 0, 5, 0, nullptr, &answer), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(CallbackTest, BlocksOfTheWrongLengthNeverReachTheHandler) {
  bool called = false;
  auto handler = [&](orval::CallbackCall&) -> uint16_t {
    called = true;
    return 0;
  };
  engine_->SetCallback(orval::CallbackKind::Progress, handler);
  engine_->SetCallback(orval::CallbackKind::InputRequest, handler);
  engine_->SetCallback(orval::CallbackKind::Login, handler);
  uint8_t block[1024] = {};
  uint16_t answer = 9;
  EXPECT_EQ(host::EngineInvokeCallback(0, 1, 23, 129, block, &answer), ErrInvalidParameter);
  EXPECT_EQ(host::EngineInvokeCallback(0, 1, 3, 1024, block, &answer), ErrInvalidParameter);
  EXPECT_EQ(host::EngineInvokeCallback(0, 1, 24, 0, nullptr, &answer), ErrInvalidParameter);
  // A login block is three fields of 32 bytes, so 96 is the right length. This call is refused for
  // the absent block, and the next one because there is nowhere to put the answer.
  EXPECT_EQ(host::EngineInvokeCallback(0, 1, 24, 96, nullptr, &answer), ErrInvalidParameter);
  EXPECT_EQ(host::EngineInvokeCallback(0, 1, 24, 96, block, nullptr), ErrInvalidParameter);
  EXPECT_FALSE(called);
  EXPECT_EQ(answer, 9);
}

TEST_F(CallbackTest, ShutdownRemovesTheHandlers) {
  engine_->SetCallback(orval::CallbackKind::TableChanged, [](orval::CallbackCall&) -> uint16_t { return 0; });
  ASSERT_TRUE(engine_->Shutdown().ok());
  uint16_t answer = 0;
  // The Engine object still exists, but its handler must not be reached after Shutdown.
  EXPECT_NE(host::EngineInvokeCallback(1, 0, 5, 0, nullptr, &answer), 0);
}

TEST_F(CallbackTest, AHandlerMayUseTheEngine) {
  engine_->SetCallback(orval::CallbackKind::TableChanged, [&](orval::CallbackCall&) -> uint16_t {
    orval::DriverType t;
    EXPECT_TRUE(engine_->GetDriverType(&t).ok());
    // The handler removes itself while it is running. The dispatch must therefore hold no lock
    // that these calls need, and the running function must outlive its removal.
    engine_->SetCallback(orval::CallbackKind::TableChanged, nullptr);
    return orval::kAnswerDeclined;
  });
  uint16_t answer = 0;
  EXPECT_EQ(host::EngineInvokeCallback(1, 0, 5, 0, nullptr, &answer), 0);
  EXPECT_EQ(answer, ErrCallbackDeclined);
  EXPECT_NE(host::EngineInvokeCallback(1, 0, 5, 0, nullptr, &answer), 0);
}

// Stores the low byte first whatever the byte order of the machine, as the blocks expect.
void PutWord(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

TEST(CallbackBlocks, InputRequestDecodesAndTakesItsAnswer) {
  // Four words come first, then a message of 128 bytes at 8, then four choices of 160 bytes from
  // 136 on. Each choice is a keyword of 32 bytes and a help text of 128, so the help of choice 2
  // starts at 168 + 320 = 488 and the last one ends at 776.
  uint8_t block[orval::kInputRequestSize] = {};
  PutWord(block, 4);
  PutWord(block + 2, 3);
  PutWord(block + 4, 1);
  PutWord(block + 6, 1);
  std::strcpy(reinterpret_cast<char*>(block + 8), "The memo file is missing.");
  std::strcpy(reinterpret_cast<char*>(block + 136), "Open without memo");
  std::strcpy(reinterpret_cast<char*>(block + 168 + 160 * 2), "Do not open the table.");
  // A keyword that fills its field without a NUL ends at the field.
  std::memset(block + 136 + 160 * 3, 'K', 32);
  std::memset(block + 168 + 160 * 3, 'H', 128);
  orval::InputRequest r;
  ASSERT_TRUE(orval::InputRequest::Decode(block, &r));
  EXPECT_EQ(r.requestId, 4);
  EXPECT_EQ(r.choiceCount, 3);
  EXPECT_EQ(r.selected, 1);
  EXPECT_TRUE(r.remember);
  EXPECT_EQ(r.message, "The memo file is missing.");
  EXPECT_EQ(r.keywords[0], "Open without memo");
  EXPECT_EQ(r.help[2], "Do not open the table.");
  EXPECT_EQ(r.keywords[3], std::string(32, 'K'));
  EXPECT_EQ(r.help[3], std::string(128, 'H'));

  r.selected = 3;
  r.remember = false;
  // Only the words at 4 and 6, the selection and the remember mark, are written back.
  r.WriteAnswer(block);
  EXPECT_EQ(block[4] | block[5] << 8, 3);
  EXPECT_EQ(block[6] | block[7] << 8, 0);
  EXPECT_EQ(block[0], 4);  // the rest is left alone
  // One byte short of the full block is refused.
  EXPECT_FALSE(orval::InputRequest::Decode(std::span<const uint8_t>(block, 775), &r));
}

TEST(CallbackBlocks, ProgressAndLogin) {
  uint8_t progress[orval::kProgressSize] = {};
  PutWord(progress, 0xFFFF);
  std::strcpy(reinterpret_cast<char*>(progress + 2), "Packing, records read : 500");
  orval::Progress p;
  ASSERT_TRUE(orval::Progress::Decode(progress, &p));
  // The word is read as signed, so 0xFFFF comes back as -1.
  EXPECT_EQ(p.percent, -1);
  EXPECT_EQ(p.text, "Packing, records read : 500");

  uint8_t login[orval::kLoginSize];
  // Filled with a value other than zero, so that the padding checked below can only come from
  // Write.
  std::memset(login, 0xEE, sizeof login);
  orval::Login l{"alice", "staff", "secret"};
  ASSERT_TRUE(l.Write(login));
  orval::Login back;
  ASSERT_TRUE(orval::Login::Decode(login, &back));
  EXPECT_EQ(back.user, "alice");
  EXPECT_EQ(back.group, "staff");
  EXPECT_EQ(back.password, "secret");
  EXPECT_EQ(login[31], 0);  // fields are zero-padded

  // A text that does not fit its 32-byte field is refused, not cut.
  orval::Login tooLong{"bob", "g", std::string(32, 'p')};
  std::memset(login, 0xEE, sizeof login);
  EXPECT_FALSE(tooLong.Write(login));
  // The user name would fit, yet nothing was written: the lengths are checked before the first
  // byte is stored.
  EXPECT_EQ(login[0], 0xEE);
}

}  // namespace
