/*
 * Reads one number from the engine's configuration between locking and unlocking its system
 * record; the caller's fallback answers when the lock, the path or the read fails.
 */
#include "frame/create_defaults.h"

#include "engine/binding.h"

int32_t ConfiguredCreateValue(const char* key, int32_t fallback) {
  EngineSystemRecord* system = EngineLockSystem();
  if (!system) return fallback;
  char path[256] = {};
  char value[81] = {};
  const uint32_t config = system->configHandle;
  const bool found = EngineConfigPath(config, path, "DRIVERS", "VELLO", "TABLE CREATE", key, 0, 0) == 0 &&
                     EngineConfigRead(config, path, sizeof value, value) == 0;
  EngineUnlockSystem();
  if (!found) return fallback;
  // Ends the text even if the read filled the whole buffer.
  value[sizeof value - 1] = 0;
  return EngineStrToInt(value);
}
