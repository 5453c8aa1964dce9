// Failures pushed to the engine's error stack with what they concern, so that the application
// can name the file or field in its message.
#pragma once
#include <cstdint>

#include "abi/error_context.h"
#include "engine/binding.h"

// Clears the stack, pushes code with a context kind whose value is the text (a path or a
// name), and returns code.
inline Result ReportFailure(Result code, uint16_t contextKind, const char* text) {
  EngineErrorReset();
  EngineReportError(kErrorCategory, code, contextKind, reinterpret_cast<uintptr_t>(text), 0, 0);
  return code;
}
