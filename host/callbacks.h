// The application's callbacks by kind: handlers behind EngineInvokeCallback, and functions
// behind EngineGetCallback. The public API registers one handler per kind; a kind without one
// answers ErrNotSupported and leaves the driver's answer untouched.
#pragma once
#include <cstdint>

#include "abi/callbacks.h"
#include "services.h"

namespace host {

struct CallbackInvocation {
  uint32_t cursor;  // engine cursor handle, 0 for none
  uint16_t word;
  uint16_t kind;
  uint8_t* data;  // null when length is 0
  uint16_t length;
};

// Writes the answer handed back to the driver and returns 0, or fails (the answer is then
// left untouched).
using CallbackProc = Result (*)(void* context, const CallbackInvocation& call, uint16_t* answer);

// Registers proc for kind (replacing an earlier one); a null proc removes it.
ORVAL_HOST_EXPORT void SetCallbackHandler(uint16_t kind, CallbackProc proc, void* context);
// Removes every handler.
ORVAL_HOST_EXPORT void ClearCallbackHandlers();

// A function the application registers for the driver to call itself (EngineGetCallback), as
// the expression service of kind 13, with the three values handed out beside it. A null
// function removes the kind's entry.
ORVAL_HOST_EXPORT void SetCallbackService(uint16_t kind, void* function, void* value1, void* value2, void* value3);

}  // namespace host
