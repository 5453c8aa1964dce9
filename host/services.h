// The engine's implementations of its services, one function per entry of engine_services.h
// under the same name in namespace host. Each is defined in the file of its kind (memory,
// files, locks, cache, ...); one that is not defined leaves its ordinal unexported, so the
// driver's binding answers ErrEntryNotFound for it. They are visible outside the module so that
// tests can call them directly.
#pragma once
#include "abi/engine_services.h"

#define ORVAL_HOST_API extern "C" __attribute__((visibility("default")))
// Engine-side functions outside the service list that tests and the public API reach.
#define ORVAL_HOST_EXPORT __attribute__((visibility("default")))

namespace host {
#define ORVAL_DECLARE_HOST_SERVICE(ordinal, name, kind, ret, params) \
  __attribute__((weak, visibility("default"))) ret name params;
ORVAL_ENGINE_SERVICES(ORVAL_DECLARE_HOST_SERVICE)
#undef ORVAL_DECLARE_HOST_SERVICE
}  // namespace host
