/*
 * Looks up the login marker in the engine's configuration, falls back to the built-in text when
 * the setting cannot be read, and checks whichever it chose before copying it out.
 */
#include "security/login_marker.h"

#include <cstring>

#include "engine/binding.h"
#include "security/security_format.h"

namespace {

// Blanks, control characters and bytes above '~' are refused, as is an empty text.
bool Acceptable(const char* text) {
  size_t n = std::strlen(text);
  if (n == 0 || n > security::kNameSize) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(text[i]) <= ' ' || static_cast<unsigned char>(text[i]) > '~') return false;
  return true;
}

}  // namespace

Result ConfiguredLoginMarker(char* out) {
  char value[81] = {};
  bool found = false;
  if (EngineSystemRecord* system = EngineLockSystem()) {
    char path[256] = {};
    const uint32_t config = system->configHandle;
    Result r = EngineConfigPath(config, path, "DRIVERS", "VELLO", "SECURITY", "LOGIN MARKER", 0, 0);
    if (r == 0) r = EngineConfigRead(config, path, sizeof value, value);
    EngineUnlockSystem();
    // A value too long for the buffer is reported as an error; other read failures lead to the
    // default. The system record has been unlocked by then on both paths.
    if (r == ErrBufferTooSmall) return ErrBadConfigValue;
    found = r == 0;
  }
  value[sizeof value - 1] = 0;
  const char* text = found ? value : kDefaultLoginMarker;
  if (!Acceptable(text)) return ErrBadConfigValue;
  std::strcpy(out, text);
  return 0;
}
