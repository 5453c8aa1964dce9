// EngineInvokeCallback hands the driver's request to the handler of its kind; EngineGetCallback
// hands out the function registered for a kind.
#include "callbacks.h"

#include <map>
#include <mutex>

namespace host {
namespace {

struct Handler {
  CallbackProc proc;
  void* context;
};

struct Service {
  void* function;
  void* values[3];
};

std::mutex g_mutex;
std::map<uint16_t, Handler> g_handlers;
std::map<uint16_t, Service> g_services;

}  // namespace

void SetCallbackHandler(uint16_t kind, CallbackProc proc, void* context) {
  std::lock_guard lock(g_mutex);
  if (proc)
    g_handlers[kind] = {proc, context};
  else
    g_handlers.erase(kind);
}

void ClearCallbackHandlers() {
  std::lock_guard lock(g_mutex);
  g_handlers.clear();
}

void SetCallbackService(uint16_t kind, void* function, void* value1, void* value2, void* value3) {
  std::lock_guard lock(g_mutex);
  if (function)
    g_services[kind] = {function, {value1, value2, value3}};
  else
    g_services.erase(kind);
}

// A kind without a function answers 0 with null everywhere; null outputs are skipped.
Result EngineGetCallback(uint16_t kind, void** out1, void** out2, void** out3, void** function) {
  Service found{};
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_services.find(kind); it != g_services.end()) found = it->second;
  }
  void** outs[] = {out1, out2, out3};
  for (int i = 0; i < 3; ++i)
    if (outs[i]) *outs[i] = found.values[i];
  if (function) *function = found.function;
  return 0;
}

// A block of the wrong length for its kind (CallbackBlockLength) is refused before any handler
// reads it. The handler runs without the registry's lock, so it may register or remove
// handlers itself.
Result EngineInvokeCallback(uint32_t cursor, uint16_t word, uint16_t kind, uint16_t length, void* data,
                            uint16_t* answer) {
  if (!answer || (length > 0 && !data)) return ErrInvalidParameter;
  int expected = CallbackBlockLength(kind);
  if (expected >= 0 && expected != length) return ErrInvalidParameter;
  Handler h;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_handlers.find(kind);
    if (it == g_handlers.end()) return ErrNotSupported;
    h = it->second;
  }
  CallbackInvocation call{cursor, word, kind, length ? static_cast<uint8_t*>(data) : nullptr, length};
  uint16_t given = 0;
  if (Result r = h.proc(h.context, call, &given)) return r;
  *answer = given;
  return 0;
}

}  // namespace host
