// What the driver's questions to the application (input requests, callback kind 3) share: the
// session's remembered-answers word in the engine's context record, an answer kept in a word
// of that form, and the engine's message texts put into the block's fixed fields.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/byte_order.h"
#include "abi/engine_services.h"
#include "engine/binding.h"

// The current session's context record, or null when the engine has none.
inline uint8_t* SessionContext() {
  uint8_t* context = nullptr;
  return EngineGetContext(0, 0, &context) == 0 ? context : nullptr;
}

inline uint32_t SessionAnswers(const uint8_t* context) { return LoadLe32(context + kContextRememberedAnswers); }
inline void SetSessionAnswers(uint8_t* context, uint32_t word) { StoreLe32(context + kContextRememberedAnswers, word); }

// Where a question's answer is kept, in the session's word and in the table file's: a flag
// bit, and the bits of the action.
struct AnswerBits {
  uint32_t flag;
  uint32_t mask;
};

// The word with an answer kept in it.
inline uint32_t RememberAnswer(uint32_t word, AnswerBits bits, uint16_t action) {
  return (word & ~(bits.flag | bits.mask)) | bits.flag | action;
}

// The answer remembered for a question: the session's when fits(action) holds (one that does
// not is forgotten), else the table file's, taken as it is. False when there is none.
template <typename Fits>
bool TakeRememberedAnswer(AnswerBits bits, uint32_t fileWord, Fits&& fits, uint16_t* action) {
  uint8_t* context = SessionContext();
  const uint32_t session = context ? SessionAnswers(context) : 0;
  if (session & bits.flag) {
    const auto remembered = static_cast<uint16_t>(session & bits.mask);
    if (fits(remembered)) {
      *action = remembered;
      return true;
    }
    SetSessionAnswers(context, session & ~bits.flag);
    return false;
  }
  if (!(fileWord & bits.flag)) return false;
  *action = static_cast<uint16_t>(fileWord & bits.mask);
  return true;
}

// Keeps the answer of a question just asked: in the table file's word always, in the session's
// when the application asked for it.
inline void KeepAnswer(AnswerBits bits, uint16_t* fileWord, bool inSession, uint16_t action) {
  *fileWord = static_cast<uint16_t>(RememberAnswer(*fileWord, bits, action));
  uint8_t* context = SessionContext();
  if (inSession && context) SetSessionAnswers(context, RememberAnswer(SessionAnswers(context), bits, action));
}

// The engine's message number, NUL-terminated within the field (cut when it is longer).
template <size_t N>
void PutMessage(uint16_t number, char (&field)[N]) {
  EngineGetMessage(number, field, N);
  field[N - 1] = 0;
}
