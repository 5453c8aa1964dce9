// The engine's error stack: what the driver reported with EngineReportError since the last
// EngineErrorReset, oldest first. The public API turns the last entry into its message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "services.h"

namespace host {

// Context kinds whose first value is a NUL-terminated text.
constexpr uint16_t kContextFieldName = 0x3F0D;
constexpr uint16_t kContextFilePath = 0x3F10;
constexpr uint16_t kContextIndexName = 0x3F11;

struct ReportedError {
  Result code = 0;
  uint16_t contextKind = 0;
  uintptr_t values[3] = {};
  std::string text;  // copy of the first value for the text kinds above, else empty
};

ORVAL_HOST_EXPORT std::vector<ReportedError> ReportedErrors();
ORVAL_HOST_EXPORT void ClearReportedErrors();

}  // namespace host
