// The engine's error stack: what the driver reported with EngineReportError since the last
// EngineErrorReset, oldest first. The public API turns the last entry into its message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "abi/error_context.h"
#include "services.h"

namespace host {

struct ReportedError {
  Result code = 0;
  uint16_t contextKind = 0;
  uintptr_t values[3] = {};
  std::string text;  // copy of the first value for the context kinds that name a text, else empty
};

ORVAL_HOST_EXPORT std::vector<ReportedError> ReportedErrors();
ORVAL_HOST_EXPORT void ClearReportedErrors();

}  // namespace host
