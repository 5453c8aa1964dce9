// The loaded driver behind an Engine: the module and the driver object XDRVINIT handed out.
#pragma once
#include "abi/dispatch_table.h"
#include "orval/engine.h"

namespace orval {

struct Engine::Driver {
  void* module = nullptr;
  DriverObject* object = nullptr;
  const DispatchTable* slots() const { return object->dispatchTable; }
};

}  // namespace orval
