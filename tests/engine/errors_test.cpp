/*
 * Tests the state that the engine keeps between calls: the stack of reported errors, the message
 * texts, the sessions with their context records, and the user name. Much of it outlives a single
 * test, so the tests reset the error stack and undo their mark in the first session's context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "error_stack.h"
#include "services.h"
#include "sessions.h"
#include "settings.h"

namespace {

TEST(ErrorStack, KeepsCodeKindValuesAndACopyOfThePath) {
  std::string path = "/data/ORDERS.DBF";
  host::EngineErrorReset();
  host::EngineReportError(kErrorCategory, ErrReadFailed, kContextFilePath, reinterpret_cast<uintptr_t>(path.c_str()), 5,
                          6);
  // The caller's buffer changes after the report, so the entry can show the old path only if it
  // took a copy.
  path.assign("overwritten");
  // For a kind that is not text the value must not be followed as a pointer; 11 is no valid
  // address.
  host::EngineReportError(kErrorCategory, ErrNoMemory, 0x1234, 11, 12, 13);
  std::vector<host::ReportedError> errors = host::ReportedErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].code, ErrReadFailed);
  EXPECT_EQ(errors[0].contextKind, kContextFilePath);
  EXPECT_EQ(errors[0].text, "/data/ORDERS.DBF");
  EXPECT_EQ(errors[0].values[1], 5u);
  EXPECT_EQ(errors[1].text, "");  // not a text kind: the value is kept as it is
  EXPECT_EQ(errors[1].values[0], 11u);
  host::EngineErrorReset();
  EXPECT_TRUE(host::ReportedErrors().empty());
}

TEST(ErrorStack, NullTextAndOldEntriesGiveWay) {
  host::EngineErrorReset();
  // A text kind with a null pointer has to be accepted without reading through it.
  host::EngineReportError(kErrorCategory, ErrReadFailed, kContextFieldName, 0, 0, 0);
  for (int i = 0; i < 40; ++i) host::EngineReportError(kErrorCategory, static_cast<Result>(0x2400 + i), 0, 0, 0, 0);
  std::vector<host::ReportedError> errors = host::ReportedErrors();
  ASSERT_FALSE(errors.empty());
  // 41 errors went in, so fewer than 41 means that older ones were dropped. The newest, 0x2427,
  // must still be last.
  EXPECT_LT(errors.size(), 41u);
  EXPECT_EQ(errors.back().code, 0x2400 + 39);
  host::EngineErrorReset();
}

TEST(Messages, EveryNumberTheDriverAsksForHasAShortText) {
  std::vector<uint16_t> numbers;
  for (uint16_t n = 0x200; n <= 0x217; ++n) numbers.push_back(n);
  numbers.push_back(2053);
  for (uint16_t n : numbers) {
    char buf[128];
    ASSERT_EQ(host::EngineGetMessage(n, buf, sizeof buf), 0) << n;
    EXPECT_GT(std::strlen(buf), 0u) << n;
  }
  // Keywords fit their 32-character fields.
  for (uint16_t n : {0x201, 0x203, 0x205, 0x207, 0x20A, 0x20C, 0x20E, 0x210, 0x212, 0x216}) {
    char buf[32];
    EXPECT_EQ(host::EngineGetMessage(n, buf, sizeof buf), 0) << n;
  }
  char small[8];
  EXPECT_EQ(host::EngineGetMessage(0x200, small, sizeof small), ErrBufferTooSmall);
  // Even on the error the buffer receives a terminated beginning of the text: 7 characters and the
  // null in 8 bytes.
  EXPECT_EQ(std::strlen(small), 7u);
  EXPECT_EQ(host::EngineGetMessage(0x218, small, sizeof small), ErrNotFound);
}

TEST(Sessions, EachHasItsOwnContextAndClient) {
  uint32_t first = host::CurrentSession();
  uint8_t* context = nullptr;
  ASSERT_EQ(host::EngineGetContext(0, 0, &context), 0);
  ASSERT_NE(context, nullptr);
  int16_t retry;
  std::memcpy(&retry, context + kContextLockRetry, 2);
  EXPECT_EQ(retry, -1);
  // A mark in the first session's record; it must not appear in the record of the second.
  context[kContextRememberedAnswers] = 0x04;

  uint32_t second = host::CreateSession();
  ASSERT_TRUE(host::SelectSession(second));
  uint32_t client = 0;
  ASSERT_EQ(host::EngineGetClientId(&client), 0);
  EXPECT_EQ(client, second);
  EXPECT_NE(client, first);
  uint8_t* other = nullptr;
  ASSERT_EQ(host::EngineGetContext(0, 0, &other), 0);
  EXPECT_NE(other, context);
  EXPECT_EQ(other[kContextRememberedAnswers], 0);
  EXPECT_EQ(other[kContextSize - 3], 0);

  host::DestroySession(second);
  // Destroying the selected session makes the earlier one current again.
  EXPECT_EQ(host::CurrentSession(), first);
  EXPECT_FALSE(host::SelectSession(second));
  // The first session lives on after this test, so the mark is taken out again.
  context[kContextRememberedAnswers] = 0;
}

TEST(UserName, FitsThirtyOneCharacters) {
  char buf[32];
  host::SetUserName(std::string(40, 'u'));
  ASSERT_EQ(host::EngineGetUserName(buf), 0);
  // 40 characters are cut to 31, which with the terminator fill the 32-byte buffer exactly.
  EXPECT_EQ(std::string(buf), std::string(31, 'u'));
  // An empty name removes the one set above, and the engine asks the system instead.
  host::SetUserName("");
  EXPECT_EQ(host::EngineGetUserName(buf), 0);  // the system knows who runs the tests
  EXPECT_GT(std::strlen(buf), 0u);
}

}  // namespace
