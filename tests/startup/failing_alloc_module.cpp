// A stand-in engine module whose zero-filled allocation fails at a chosen call and hands out
// every other service from liborval01.so, so that start-up's allocation failures can be met
// one by one.
#include <dlfcn.h>

#include "abi/engine_services.h"

namespace {

constexpr uint16_t kAllocZeroedOrdinal = 601;
int g_callsLeft = -1;  // calls that succeed before one fails; -1 never fails

ServiceByOrdinalProc RealLookup() {
  static ServiceByOrdinalProc lookup = [] {
    void* engine = dlopen("liborval01.so", RTLD_NOW | RTLD_NOLOAD);
    return engine ? reinterpret_cast<ServiceByOrdinalProc>(dlsym(engine, ORVAL_SERVICE_BY_ORDINAL)) : nullptr;
  }();
  return lookup;
}

using AllocZeroedProc = void* (*)(uint16_t flags, uint32_t size);

void* FailingAllocZeroed(uint16_t flags, uint32_t size) {
  if (g_callsLeft == 0) {
    g_callsLeft = -1;
    return nullptr;
  }
  if (g_callsLeft > 0) --g_callsLeft;
  return reinterpret_cast<AllocZeroedProc>(RealLookup()(kAllocZeroedOrdinal))(flags, size);
}

}  // namespace

// The next `succeeding` zero-filled allocations succeed and the one after them fails.
extern "C" __attribute__((visibility("default"))) void OrvalFailAllocAfter(int succeeding) { g_callsLeft = succeeding; }

extern "C" __attribute__((visibility("default"))) void* OrvalServiceByOrdinal(uint16_t ordinal) {
  ServiceByOrdinalProc lookup = RealLookup();
  if (!lookup) return nullptr;
  if (ordinal == kAllocZeroedOrdinal) return reinterpret_cast<void*>(FailingAllocZeroed);
  return lookup(ordinal);
}
