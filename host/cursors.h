// Cursors the driver registered with the engine (EngineRegisterCursor). Each registration has
// a 32-bit engine handle, never 0, which the driver passes back with its callbacks; the engine
// finds the cursor and the session that opened it by that handle.
#pragma once
#include <cstddef>
#include <cstdint>

#include "services.h"

namespace host {

struct RegisteredCursor {
  void* cursor = nullptr;
  uint32_t client = 0;  // the session current at registration
};

// False when the handle is not registered.
ORVAL_HOST_EXPORT bool FindRegisteredCursor(uint32_t handle, RegisteredCursor* out);
ORVAL_HOST_EXPORT size_t RegisteredCursorCount();

}  // namespace host
