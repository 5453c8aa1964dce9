#include "fields/record_image.h"

#include <cstring>

namespace {

enum class Toward { Caller, Table };

// Copies a record image step by step: the delete flag, then each step's bytes, which lie one
// after the other in the caller's image and at the step's offset in the table's record. A step
// whose offset is `absent` has no bytes in the table's record: toward the caller its bytes are
// zeroed when zeroAbsent is set and left as they are otherwise; toward the table it is skipped.
void CopySteps(Toward toward, const TranslationStep* steps, uint16_t count, uint16_t absent, bool zeroAbsent,
               const uint8_t* source, uint8_t* destination) {
  destination[0] = source[0];
  size_t at = 1;
  for (uint16_t i = 0; i < count; ++i) {
    const TranslationStep& step = steps[i];
    if (step.offset == absent) {
      if (zeroAbsent) std::memset(destination + at, 0, step.length);
    } else if (toward == Toward::Caller) {
      std::memcpy(destination + at, source + step.offset, step.length);
    } else {
      std::memcpy(destination + step.offset, source + at, step.length);
    }
    at += step.length;
  }
}

}  // namespace

void PlainGetImage(const TranslationState&, const FieldLayout& layout, const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, layout.recordLength);
}

void PlainPutImage(const TranslationState&, const FieldLayout& layout, const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, layout.recordLength);
}

void MapGetImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  CopySteps(Toward::Caller, state.mapSteps, state.mapCount, kStepNoTableField, true, source, destination);
}

void MapPutImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  CopySteps(Toward::Table, state.mapSteps, state.mapCount, kStepNoTableField, false, source, destination);
}

void RightsGetImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  std::memset(destination, ' ', state.readLength);
  if (state.readStepCount == 0) return;
  CopySteps(Toward::Caller, state.readSteps, state.readStepCount, kStepNoAccess, false, source, destination);
}

void RightsPutImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  if (state.writeStepCount == 0) return;
  CopySteps(Toward::Table, state.writeSteps, state.writeStepCount, kStepNoAccess, false, source, destination);
}
