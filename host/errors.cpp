// The error stack behind EngineErrorReset and EngineReportError.
#include <cstring>
#include <mutex>

#include "error_stack.h"

namespace host {
namespace {

// Deep enough for a failure reported at several levels; older entries give way.
constexpr size_t kMaxEntries = 16;

std::mutex g_mutex;
std::vector<ReportedError> g_errors;

bool CarriesText(uint16_t kind) {
  return kind == kContextFieldName || kind == kContextFilePath || kind == kContextIndexName;
}

}  // namespace

Result EngineErrorReset() {
  std::lock_guard lock(g_mutex);
  g_errors.clear();
  return 0;
}

Result EngineReportError(uint16_t, Result code, uint16_t contextKind, uintptr_t v1, uintptr_t v2, uintptr_t v3) {
  ReportedError e;
  e.code = code;
  e.contextKind = contextKind;
  e.values[0] = v1;
  e.values[1] = v2;
  e.values[2] = v3;
  // The reporter's text may not outlive the call: keep a copy, never longer than a path.
  if (CarriesText(contextKind) && v1) {
    const char* text = reinterpret_cast<const char*>(v1);
    e.text.assign(text, strnlen(text, kMaxPath));
  }
  std::lock_guard lock(g_mutex);
  if (g_errors.size() == kMaxEntries) g_errors.erase(g_errors.begin());
  g_errors.push_back(std::move(e));
  return 0;
}

std::vector<ReportedError> ReportedErrors() {
  std::lock_guard lock(g_mutex);
  return g_errors;
}

void ClearReportedErrors() { EngineErrorReset(); }

}  // namespace host
