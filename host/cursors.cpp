// Cursor registration: engine handles for the driver's cursors.
#include "cursors.h"

#include <map>
#include <mutex>

#include "sessions.h"

namespace host {
namespace {

std::mutex g_mutex;
std::map<uint32_t, RegisteredCursor> g_cursors;
uint32_t g_lastHandle = 0;

}  // namespace

// Handles count upward and skip 0 and any still in use, so a released handle is not handed
// out again until the counter wraps.
Result EngineRegisterCursor(void* cursor, uint32_t* handle) {
  if (!cursor || !handle) return ErrInvalidParameter;
  uint32_t client = CurrentSession();
  std::lock_guard lock(g_mutex);
  do {
    ++g_lastHandle;
  } while (g_lastHandle == 0 || g_cursors.count(g_lastHandle));
  g_cursors[g_lastHandle] = {cursor, client};
  *handle = g_lastHandle;
  return 0;
}

Result EngineReleaseCursor(uint32_t handle) {
  std::lock_guard lock(g_mutex);
  return g_cursors.erase(handle) ? Result{0} : Result{ErrInvalidParameter};
}

bool FindRegisteredCursor(uint32_t handle, RegisteredCursor* out) {
  std::lock_guard lock(g_mutex);
  auto it = g_cursors.find(handle);
  if (it == g_cursors.end()) return false;
  if (out) *out = it->second;
  return true;
}

size_t RegisteredCursorCount() {
  std::lock_guard lock(g_mutex);
  return g_cursors.size();
}

}  // namespace host
