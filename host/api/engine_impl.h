// What an Engine holds behind its public face: the driver module and the driver object
// XDRVINIT handed out, the lock that serialises every call into the driver, the engine session,
// the application's callback handlers and the Cursors still open.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "abi/dispatch_table.h"
#include "orval/engine.h"

namespace orval {

struct Engine::Impl {
  void* module = nullptr;
  DriverObject* object = nullptr;
  const DispatchTable* slots() const { return object->dispatchTable; }

  // Recursive: a callback handler runs inside a driver call and may ask the Engine again.
  std::recursive_mutex mutex;
  uint32_t session = 0;
  std::map<uint16_t, CallbackHandler> callbacks;
  // The open cursors and security files, closed in the driver before it shuts down.
  std::vector<Cursor*> cursors;
  std::vector<SecurityFile*> securityFiles;
  // Calls into the driver through any cursor that may change records or a position, so that
  // records one cursor read ahead are trusted only while no such call came between.
  uint64_t cursorCalls = 0;
};

}  // namespace orval
