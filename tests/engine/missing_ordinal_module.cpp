// A stand-in engine module without EngineTickCount: every other ordinal comes from the real
// engine module, so the services keep their one shared state.
#include <dlfcn.h>

#include "abi/engine_services.h"

namespace {

constexpr uint16_t kMissingOrdinal = 1096;

ServiceByOrdinalProc RealLookup() {
  static ServiceByOrdinalProc lookup = [] {
    void* engine = dlopen("liborval01.so", RTLD_NOW | RTLD_NOLOAD);
    return engine ? reinterpret_cast<ServiceByOrdinalProc>(dlsym(engine, ORVAL_SERVICE_BY_ORDINAL)) : nullptr;
  }();
  return lookup;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* OrvalServiceByOrdinal(uint16_t ordinal) {
  if (ordinal == kMissingOrdinal) return nullptr;
  ServiceByOrdinalProc lookup = RealLookup();
  return lookup ? lookup(ordinal) : nullptr;
}
