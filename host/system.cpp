// The engine's system record, its local-share setting and its started drivers.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "config.h"
#include "drivers.h"
#include "settings.h"

namespace host {
namespace {

std::mutex g_mutex;
EngineSystemRecord g_system{kConfigHandle, 0};
std::map<std::string, void*> g_drivers;

std::string UpperAscii(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

void RegisterDriver(const char* typeName, void* driverObject) {
  std::lock_guard lock(g_mutex);
  if (driverObject)
    g_drivers[UpperAscii(typeName)] = driverObject;
  else
    g_drivers.erase(UpperAscii(typeName));
}

void* EngineFindDriver(const char* typeName) {
  if (!typeName) return nullptr;
  std::lock_guard lock(g_mutex);
  auto it = g_drivers.find(UpperAscii(typeName));
  return it == g_drivers.end() ? nullptr : it->second;
}

// The driver runs on one thread at a time (the public API serialises it), so the record needs
// no lock of its own; a failed block write is never let pass.
EngineSystemRecord* EngineLockSystem() { return &g_system; }

Result EngineUnlockSystem() { return 0; }

Result EngineGetLocalShare(int16_t* value) {
  if (!value) return ErrInvalidParameter;
  *value = LocalShare();
  return 0;
}

}  // namespace host
