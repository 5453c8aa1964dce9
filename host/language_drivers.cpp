// Language-driver services: thin wrappers of the language-driver library, whose handles they
// share. The engine keeps one default driver of its own, which callers never close.
#include <cstring>
#include <mutex>

#include "lgx01.h"
#include "settings.h"

namespace host {
namespace {

// Callers pass a language driver as a handle, and handle 0 selects plain ASCII rules in the
// character, comparison and upper-casing functions. The default driver is held as a name until
// EngineLdOpenDefault first opens it; after that each call gets the same handle, which
// EngineLdClose leaves open. The mutex guards the default's handle, name and ASCII flag. It is not
// recursive, so code that holds it must not call IsDefault or the other functions that lock it.
constexpr size_t kMaxLdName = 31;

std::mutex g_mutex;
uint32_t g_default = 0;
std::string g_defaultName = "VL437US0";
bool g_reportsAscii = false;

uint16_t AsciiUpper(uint16_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 32) : c; }

uint16_t UpperWith(uint32_t ld, uint8_t c) { return ld ? lgx01::ToUpper(ld, c) : AsciiUpper(c); }

bool IsDefault(uint32_t ld) {
  std::lock_guard lock(g_mutex);
  return ld != 0 && ld == g_default;
}

}  // namespace

// Only records the new name; the driver is opened by the next EngineLdOpenDefault, so a name that
// cannot be opened is reported there, not here.
void SetDefaultLangDriver(const std::string& name, bool reportsAscii) {
  std::lock_guard lock(g_mutex);
  if (g_default) Lgx01Close(g_default);
  g_default = 0;
  g_defaultName = name;
  g_reportsAscii = reportsAscii;
}

std::string DefaultLangDriverName() {
  std::lock_guard lock(g_mutex);
  return g_defaultName;
}

bool DefaultLangDriverReportsAscii() {
  std::lock_guard lock(g_mutex);
  return g_reportsAscii;
}

Result EngineLdOpenDefault(uint32_t* ld) {
  if (!ld) return ErrInvalidParameter;
  std::lock_guard lock(g_mutex);
  if (!g_default) {
    if (Lgx01Open(g_defaultName.c_str(), &g_default) != 0) {
      // Zero means not open, so a failed open is tried again on the next call.
      g_default = 0;
      return ErrBadLanguageDriver;
    }
  }
  *ld = g_default;
  return 0;
}

Result EngineLdOpen(const char* name, uint32_t* ld) {
  if (!name || !ld) return ErrInvalidParameter;
  // The scan stops after 32 bytes, so a name without a NUL in that range gives n = 32 and is
  // refused before the copy.
  size_t n = strnlen(name, kMaxLdName + 1);
  if (n == 0 || n > kMaxLdName) return ErrBadLanguageDriver;
  char upper[kMaxLdName + 1];
  // Runs through i == n so that the terminating NUL is copied too.
  for (size_t i = 0; i <= n; ++i) upper[i] = static_cast<char>(AsciiUpper(static_cast<uint8_t>(name[i])));
  return Lgx01Open(upper, ld) == 0 ? Result{0} : Result{ErrBadLanguageDriver};
}

Result EngineLdOpenById(uint16_t id, uint32_t* ld) {
  if (!ld) return ErrInvalidParameter;
  return Lgx01OpenById(id, ld) == 0 ? Result{0} : Result{ErrBadLanguageDriver};
}

Result EngineLdClose(uint32_t* ld) {
  if (!ld) return ErrInvalidParameter;
  // The engine's default driver stays open for the engine's other users.
  if (*ld && !IsDefault(*ld)) Lgx01Close(*ld);
  *ld = 0;
  return 0;
}

// buf must hold 32 bytes: up to 31 characters, longer names being cut, and the NUL.
Result EngineLdGetName(uint32_t ld, char* buf) {
  if (!buf) return ErrInvalidParameter;
  const char* name = IsDefault(ld) && DefaultLangDriverReportsAscii() ? "ascii" : Lgx01Name(ld);
  if (!name) return ErrInvalidParameter;
  size_t n = strnlen(name, kMaxLdName);
  std::memcpy(buf, name, n);
  buf[n] = 0;
  return 0;
}

Result EngineLdGetId(uint32_t ld, uint16_t* id) {
  if (!id || !Lgx01Name(ld)) return ErrInvalidParameter;
  *id = Lgx01Id(ld);
  return 0;
}

uint16_t EngineIsLetter(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint16_t EngineIsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

uint16_t EngineLdIsLetter(uint32_t ld, uint16_t c) { return ld ? lgx01::IsLetter(ld, c) : EngineIsLetter(c); }

uint16_t EngineLdIsDigit(uint32_t ld, uint16_t c) { return ld ? Lgx01IsDigit(ld, c) : EngineIsDigit(c); }

uint16_t EngineLdToUpper(uint32_t ld, uint16_t c) { return ld ? lgx01::ToUpper(ld, c) : AsciiUpper(c); }

int16_t EngineLdCompareChars(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t count) {
  if (ld) return lgx01::CompareKeys(ld, a, b, count);
  int r = std::memcmp(a, b, count);
  // Reduced to -1, 0 or 1 because memcmp may return any int, and narrowing one such as 65536 to 16
  // bits would give 0.
  return static_cast<int16_t>((r > 0) - (r < 0));
}

// Case-blind, and with a sign: tag names are kept in a tree ordered by it.
int16_t EngineLdCompareNames(uint32_t ld, const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    uint16_t x = UpperWith(ld, static_cast<uint8_t>(a[i]));
    uint16_t y = UpperWith(ld, static_cast<uint8_t>(b[i]));
    // Tested before the end of the string, so a prefix sorts first: "AB" against "abc" compares 0
    // with 'C' at i = 2 and gives -1.
    if (x != y) return x < y ? -1 : 1;
    if (!a[i]) return 0;
  }
}

Result EngineLdUpperName(uint32_t ld, char* name) {
  if (!name) return ErrInvalidParameter;
  if (ld) {
    lgx01::UpperText(ld, name);
  } else {
    for (char* p = name; *p; ++p) *p = static_cast<char>(AsciiUpper(static_cast<uint8_t>(*p)));
  }
  return 0;
}

// Without a handle of its own, collation follows the engine's default language driver over the
// common length; a string that is a prefix of the other sorts first.
int16_t EngineLdCollate(const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB) {
  // Stays 0 if the default driver cannot be opened, and the common bytes are then compared in
  // unsigned byte order. The handle is shared, so it is not closed here.
  uint32_t ld = 0;
  uint16_t common = lenA < lenB ? lenA : lenB;
  int16_t r =
      EngineLdOpenDefault(&ld) == 0 ? lgx01::CompareKeys(ld, a, b, common) : EngineLdCompareChars(0, a, b, common);
  if (r) return r;
  return lenA == lenB ? 0 : (lenA < lenB ? -1 : 1);
}

}  // namespace host
