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

// The word with a question's answer kept: its flag set and the action in the bits of mask.
inline uint32_t RememberAnswer(uint32_t word, uint32_t flag, uint32_t mask, uint16_t action) {
  return (word & ~(flag | mask)) | flag | action;
}

// The engine's message number, NUL-terminated within the field (cut when it is longer).
template <size_t N>
void PutMessage(uint16_t number, char (&field)[N]) {
  EngineGetMessage(number, field, N);
  field[N - 1] = 0;
}
