// Callbacks: the driver asks the application through the engine, by kind. An application
// registers one handler per kind on its Engine; a kind without a handler is refused, and the
// driver then keeps its default. The typed views decode and fill the blocks of the kinds that
// carry one.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "orval/codes.h"
#include "orval/export.h"

namespace orval {

enum class CallbackKind : uint16_t {
  InputRequest = 3,        // a choice for the user (776-byte block)
  TableChanged = 5,        // another program changed the table (no block)
  TableChangedAgain = 18,  // sent after TableChanged was declined (no block)
  Progress = 23,           // progress of a long operation (130-byte block)
  Login = 24,              // user, group and password for a protected table (96-byte block)
};

// Answers a handler may give.
constexpr uint16_t kAnswerCancel = 2;    // abort or cancel the operation
constexpr uint16_t kAnswerFilledIn = 3;  // the block was filled in
// To TableChanged: ask with TableChangedAgain.
constexpr uint16_t kAnswerDeclined = static_cast<uint16_t>(Code::CallbackDeclined);

struct CallbackCall {
  uint32_t cursor = 0;  // the engine handle of the cursor concerned, 0 for none
  uint16_t word = 0;
  CallbackKind kind{};
  std::span<uint8_t> data;  // the block, which the handler may fill in
};

// Returns the answer handed back to the driver.
using CallbackHandler = std::function<uint16_t(CallbackCall& call)>;

// Block sizes of the kinds that carry one.
constexpr size_t kInputRequestSize = 776;
constexpr size_t kProgressSize = 130;
constexpr size_t kLoginSize = 96;

// Kind 3: a question with up to four choices, each with a keyword and a help text.
struct InputRequest {
  static constexpr int kMaxChoices = 4;
  uint16_t requestId = 0;  // 1: the production index cannot be used; 4: the memo file
  uint16_t choiceCount = 0;
  uint16_t selected = 0;  // 1-based
  bool remember = false;  // keep the answer for the rest of the session
  std::string message;
  std::string keywords[kMaxChoices];
  std::string help[kMaxChoices];

  // False when the block is not a kind-3 block.
  ORVAL_PUBLIC static bool Decode(std::span<const uint8_t> block, InputRequest* out);
  // Writes the selected choice and the remember flag back into the block.
  ORVAL_PUBLIC void WriteAnswer(std::span<uint8_t> block) const;
};

// Kind 23: a percentage (-1 when only the text counts) and a text.
struct Progress {
  int16_t percent = 0;
  std::string text;
  ORVAL_PUBLIC static bool Decode(std::span<const uint8_t> block, Progress* out);
};

// Kind 24: the credentials the driver asks for; texts of at most 31 characters.
struct Login {
  std::string user;
  std::string group;
  std::string password;
  ORVAL_PUBLIC static bool Decode(std::span<const uint8_t> block, Login* out);
  // Writes the three texts into the block; false when a text is longer than 31 characters or
  // the block is not a kind-24 block (nothing is written then).
  ORVAL_PUBLIC bool Write(std::span<uint8_t> block) const;
};

}  // namespace orval
