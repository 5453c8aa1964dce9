// The driver's questions to the application, asked through EngineInvokeCallback by kind: the
// kinds, the blocks that come with them (texts NUL-terminated in fixed fields, words
// little-endian), the requests of kind 3 and the answers the driver looks for.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

constexpr uint16_t kCallbackInputRequest = 3;        // a choice for the user (InputRequestBlock)
constexpr uint16_t kCallbackTableChanged = 5;        // another program changed the table (no block)
constexpr uint16_t kCallbackExpressionService = 13;  // looked up with EngineGetCallback, never invoked
constexpr uint16_t kCallbackTableChangedAgain = 18;  // sent when kind 5 was declined (no block)
constexpr uint16_t kCallbackProgress = 23;           // progress of a long operation (ProgressBlock)
constexpr uint16_t kCallbackLogin = 24;              // credentials for a protected table (LoginBlock)

// The answers: kind 3 and 24 blocks filled in, or the operation abandoned; kind 5 declined,
// which makes the driver ask with kind 18.
constexpr uint16_t kCallbackAnswerAbort = 2;
constexpr uint16_t kCallbackAnswerFilledIn = 3;
constexpr uint16_t kCallbackAnswerDeclined = ErrCallbackDeclined;

// The flag word of the requests sent without a cursor handle (kinds 3 and 24); the others
// send 0.
constexpr uint16_t kCallbackFlagNoCursor = 1;

#pragma pack(push, 1)

// Kind 3: a message and up to four choices, each a keyword and a help text.
struct InputRequestChoice {
  char keyword[32];
  char help[128];
};
struct InputRequestBlock {
  uint16_t requestId;  // kRequestProductionIndex or kRequestMemoFile
  uint16_t choiceCount;
  uint16_t selected;  // in and out, 1-based; preset 1
  uint16_t remember;  // in and out: keep the answer for the session; preset 1
  char message[128];
  InputRequestChoice choices[4];
};
static_assert(sizeof(InputRequestChoice) == 160);
static_assert(sizeof(InputRequestBlock) == 776);
static_assert(offsetof(InputRequestBlock, selected) == 4);
static_assert(offsetof(InputRequestBlock, remember) == 6);
static_assert(offsetof(InputRequestBlock, message) == 8);
static_assert(offsetof(InputRequestBlock, choices) == 136);
static_assert(offsetof(InputRequestBlock, choices[1].help) == 328);

// Kind 23: a percentage (-1 when only the text counts) and a text.
struct ProgressBlock {
  int16_t percent;
  char text[128];
};
static_assert(sizeof(ProgressBlock) == 130);

// Kind 24: the credentials, each at most 31 characters; cleared before it is sent.
struct LoginBlock {
  char user[32];
  char group[32];
  char password[32];
};
static_assert(sizeof(LoginBlock) == 96);
static_assert(offsetof(LoginBlock, group) == 32);
static_assert(offsetof(LoginBlock, password) == 64);

#pragma pack(pop)

constexpr int kInputRequestChoices = 4;

// Request ids of kind 3.
constexpr uint16_t kRequestProductionIndex = 1;  // the production index cannot be used
constexpr uint16_t kRequestMemoFile = 4;         // the memo file is missing or foreign

// The block length a kind comes with; -1 for a kind that has no fixed block.
constexpr int CallbackBlockLength(uint16_t kind) {
  switch (kind) {
    case kCallbackInputRequest: return sizeof(InputRequestBlock);
    case kCallbackTableChanged:
    case kCallbackTableChangedAgain: return 0;
    case kCallbackProgress: return sizeof(ProgressBlock);
    case kCallbackLogin: return sizeof(LoginBlock);
  }
  return -1;
}
