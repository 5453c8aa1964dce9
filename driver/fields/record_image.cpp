#include "fields/record_image.h"

#include <cstring>

void PlainGetImage(const TranslationState&, const FieldLayout& layout, const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, layout.recordLength);
}

void PlainPutImage(const TranslationState&, const FieldLayout& layout, const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, layout.recordLength);
}

void MapGetImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  destination[0] = source[0];
  size_t at = 1;
  for (uint16_t i = 0; i < state.mapCount; ++i) {
    const TranslationStep& step = state.mapSteps[i];
    if (step.offset == kStepNoTableField)
      std::memset(destination + at, 0, step.length);
    else
      std::memcpy(destination + at, source + step.offset, step.length);
    at += step.length;
  }
}

void MapPutImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  destination[0] = source[0];
  size_t at = 1;
  for (uint16_t i = 0; i < state.mapCount; ++i) {
    const TranslationStep& step = state.mapSteps[i];
    if (step.offset != kStepNoTableField) std::memcpy(destination + step.offset, source + at, step.length);
    at += step.length;
  }
}

void RightsGetImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  std::memset(destination, ' ', state.readLength);
  if (state.readStepCount == 0) return;
  destination[0] = source[0];
  size_t at = 1;
  for (uint16_t i = 0; i < state.readStepCount; ++i) {
    const TranslationStep& step = state.readSteps[i];
    if (step.offset != kStepNoAccess) std::memcpy(destination + at, source + step.offset, step.length);
    at += step.length;
  }
}

void RightsPutImage(const TranslationState& state, const FieldLayout&, const uint8_t* source, uint8_t* destination) {
  if (state.writeStepCount == 0) return;
  destination[0] = source[0];
  size_t at = 1;
  for (uint16_t i = 0; i < state.writeStepCount; ++i) {
    const TranslationStep& step = state.writeSteps[i];
    if (step.offset != kStepNoAccess) std::memcpy(destination + step.offset, source + at, step.length);
    at += step.length;
  }
}
