// The engine's callback registry seen from the driver: functions by kind (EngineGetCallback)
// and handlers by kind (EngineInvokeCallback).
#include "callbacks.h"

#include <gtest/gtest.h>

namespace {

// Only its address matters: a non-null pointer to put into outputs that the call has to overwrite.
int g_marker;

TEST(GetCallback, AnswersTheRegisteredFunctionOrNull) {
  // All outputs start non-null, so a null afterwards proves that the call wrote it.
  void* fn = &g_marker;
  void* v[3] = {&g_marker, &g_marker, &g_marker};
  // Nothing registered: null everywhere, and still a success.
  EXPECT_EQ(host::EngineGetCallback(13, &v[0], &v[1], &v[2], &fn), 0);
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(v[0], nullptr);

  int a, b, c, f;
  host::SetCallbackService(13, &f, &a, &b, &c);
  // An output the caller does not want may be null; the others are still filled.
  EXPECT_EQ(host::EngineGetCallback(13, &v[0], nullptr, &v[2], &fn), 0);
  EXPECT_EQ(fn, &f);
  EXPECT_EQ(v[0], &a);
  EXPECT_EQ(v[2], &c);
  EXPECT_EQ(host::EngineGetCallback(14, nullptr, nullptr, nullptr, &fn), 0);
  EXPECT_EQ(fn, nullptr);

  // Registering nulls for a kind brings back the answer of an unregistered one.
  host::SetCallbackService(13, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(host::EngineGetCallback(13, nullptr, nullptr, nullptr, &fn), 0);
  EXPECT_EQ(fn, nullptr);
}

// Keeps a copy of the last invocation. Its data member still points into the block of the caller,
// which must outlive the checks.
struct Seen {
  int calls = 0;
  host::CallbackInvocation last{};
};

// Handler that counts the call through its context and answers 3, a value different from the 1
// that the caller puts in beforehand.
Result Record(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->calls;
  seen->last = call;
  *answer = 3;
  return 0;
}

Result Fail(void*, const host::CallbackInvocation&, uint16_t* answer) {
  *answer = 99;  // never reaches the driver
  return ErrCallbackDeclined;
}

TEST(InvokeCallback, KnownKindsNeedTheirBlockLength) {
  Seen seen;
  // As large as the longest length in the cases, so one block serves all of them.
  uint8_t block[776] = {};
  uint16_t answer = 1;
  constexpr uint16_t kUnknownKind = 40;  // a kind of no fixed block: any length reaches it
  for (uint16_t kind : {kCallbackInputRequest, kCallbackTableChanged, kCallbackTableChangedAgain, kCallbackProgress,
                        kCallbackLogin, kUnknownKind})
    host::SetCallbackHandler(kind, &Record, &seen);
  struct Case {
    uint16_t kind, length;
    bool reaches;
  } cases[] = {{kCallbackInputRequest, 776, true},
               {kCallbackInputRequest, 130, false},
               {kCallbackProgress, 130, true},
               {kCallbackProgress, 0, false},
               {kCallbackLogin, 96, true},
               {kCallbackLogin, 776, false},
               {kCallbackTableChanged, 0, true},
               {kCallbackTableChanged, 2, false},
               {kCallbackTableChangedAgain, 0, true},
               {kUnknownKind, 7, true}};
  // Every row starts again from answer 1. A length that does not fit, such as 130 for an input
  // request, must give an error, leave the count alone and keep that 1.
  for (const Case& c : cases) {
    int before = seen.calls;
    answer = 1;
    Result r = host::EngineInvokeCallback(9, 1, c.kind, c.length, block, &answer);
    EXPECT_EQ(r == 0, c.reaches) << c.kind << "/" << c.length;
    EXPECT_EQ(seen.calls, before + (c.reaches ? 1 : 0));
    EXPECT_EQ(answer, c.reaches ? 3 : 1);
    if (c.reaches) {
      EXPECT_EQ(seen.last.cursor, 9u);
      EXPECT_EQ(seen.last.word, 1);
      EXPECT_EQ(seen.last.length, c.length);
      // With length 0 the handler sees null data, although the caller passed a block.
      EXPECT_EQ(seen.last.data, c.length ? block : nullptr);
    }
  }
  // The handlers hold a pointer to the local seen, so they must be gone before it is. The call
  // that succeeded above with length 0 is now refused.
  host::ClearCallbackHandlers();
  EXPECT_EQ(host::EngineInvokeCallback(9, 1, kCallbackTableChanged, 0, nullptr, &answer), ErrNotSupported);
}

TEST(InvokeCallback, AFailedHandlerLeavesTheAnswer) {
  host::SetCallbackHandler(kCallbackProgress, &Fail, nullptr);
  uint8_t block[sizeof(ProgressBlock)] = {};
  uint16_t answer = 7;
  EXPECT_EQ(host::EngineInvokeCallback(0, 0, kCallbackProgress, sizeof block, block, &answer), ErrCallbackDeclined);
  EXPECT_EQ(answer, 7);
  host::ClearCallbackHandlers();
}

}  // namespace
