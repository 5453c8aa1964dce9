// A stand-in engine module with the two entry points the binding calls when it binds and
// unbinds. Each leaves its trace in the environment, which outlives the module when the
// driver unloads it; every service comes from liborval01.so.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "abi/engine_services.h"

extern "C" __attribute__((visibility("default"))) uint16_t DLLINITFUNCTION(EngineInitRecord* record) {
  std::string trace = std::to_string(record->one) + "," + record->moduleName + "," + record->clientId;
  if (const char* before = std::getenv("ORVAL_HOOKS_INIT")) trace = std::string(before) + ";" + trace;
  setenv("ORVAL_HOOKS_INIT", trace.c_str(), 1);
  return 0;
}

extern "C" __attribute__((visibility("default"))) void DLLEXITFUNCTION() {
  const char* before = std::getenv("ORVAL_HOOKS_EXIT");
  setenv("ORVAL_HOOKS_EXIT", before ? (std::string(before) + "x").c_str() : "x", 1);
}

extern "C" __attribute__((visibility("default"))) void* OrvalServiceByOrdinal(uint16_t ordinal) {
  void* engine = dlopen("liborval01.so", RTLD_NOW | RTLD_NOLOAD);
  auto lookup = engine ? reinterpret_cast<ServiceByOrdinalProc>(dlsym(engine, ORVAL_SERVICE_BY_ORDINAL)) : nullptr;
  if (engine) dlclose(engine);
  return lookup ? lookup(ordinal) : nullptr;
}
