/*
 * Checks names for the dispatch table. CheckName gathers the allowed byte values, either from the
 * driver's globals or by asking a language driver about each byte, and then sends short names to
 * the engine's validator and file names through CheckFileName. That one splits the path, applies
 * the table file name rule where the kind asks for it, and rebuilds the path around a normalised
 * base name. A language driver opened here is closed again before the call returns.
 */
#include "frame/name_check.h"

#include <cstring>
#include <string>

#include "engine/binding.h"
#include "frame/ascii_text.h"
#include "frame/driver_globals.h"

namespace {

// Start set and character set of a short-name check: NUL-terminated lists of byte values.
struct IdentifierSets {
  // Both arrays start zeroed and have room for the longest lists plus a NUL, so the fill functions
  // write no terminator: chars needs at most 256 + 257 + 1 = 514 bytes.
  char start[257] = {};
  char chars[515] = {};
};

void GlobalSets(IdentifierSets* sets) {
  const char* start = reinterpret_cast<const char*>(g_driver.identStart);
  const char* chars = reinterpret_cast<const char*>(g_driver.identChars);
  const size_t startLen = strnlen(start, sizeof g_driver.identStart - 1);
  const size_t charsLen = strnlen(chars, sizeof g_driver.identChars - 1);
  std::memcpy(sets->start, start, startLen);
  // The character set is the start set followed by the digits and "_".
  std::memcpy(sets->chars, start, startLen);
  std::memcpy(sets->chars + startLen, chars, charsLen);
}

void LanguageDriverSets(uint32_t ld, IdentifierSets* sets) {
  size_t s = 0;
  size_t c = 0;
  // Byte 0 would end the lists; it cannot start or continue a name.
  for (uint16_t b = 1; b < 256; ++b) {
    const bool letter = EngineLdIsLetter(ld, b) != 0;
    if (letter) sets->start[s++] = static_cast<char>(b);
    if (letter || EngineLdIsDigit(ld, b) || b == '_') sets->chars[c++] = static_cast<char>(b);
  }
}

Result CheckFileName(const char* nameIn, char* nameOut, uint16_t kind) {
  if (!nameIn) return ErrInvalidParameter;
  // Tested before the split because each part buffer holds kMaxPath characters and a NUL.
  if (std::strlen(nameIn) > kMaxPath) return ErrInvalidFileName;
  std::string drive(kMaxPath + 1, '\0');
  std::string dir(kMaxPath + 1, '\0');
  std::string base(kMaxPath + 1, '\0');
  std::string ext(kMaxPath + 1, '\0');
  if (Result rc = EngineSplitPath(nameIn, drive.data(), dir.data(), base.data(), ext.data())) return rc;
  if (kind == NameKindTableFile && !TableFileNameAcceptable(nameIn, ext.c_str())) return ErrInvalidFileName;
  std::string normalized(kMaxPath + 1, '\0');
  if (Result rc = EngineNormalizeFileName(base.c_str(), normalized.data())) return rc;
  if (!nameOut) return 0;
  // An empty part is handed on as null, meaning that the path has none.
  auto part = [](const std::string& s) { return s[0] ? s.c_str() : nullptr; };
  return EngineMakePath(nameOut, part(drive), part(dir), part(normalized), part(ext));
}

}  // namespace

bool TableFileNameAcceptable(const char* path, const char* ext) {
  const size_t n = std::strlen(ext);
  // Must come first: "CAT" ends in T and would fail the next test. The comparison is exact, so
  // "dbf" goes through the remaining rules.
  if (!std::strcmp(ext, "DBF") || !std::strcmp(ext, "CAT")) return true;
  if (n == 3 && std::strchr("XxTt", ext[2])) return false;
  if ((n >= 2 && ext[1] == '_') || !std::strcmp(ext, "_")) return false;
  // A table A.BCE would share its companion files (A.BCX, A.BCT) with a table A.BC, and a
  // table A.BC with any table A.BC?.
  const std::string name(path);
  // For A.BCE this looks for A.BC; the two-character case below looks for the pattern A.BC?
  // instead.
  if (n == 3 && !name.empty() && EngineFileExists(name.substr(0, name.size() - 1).c_str()) == 1) return false;
  if (n == 2 && EngineFileExists((name + "?").c_str()) == 1) return false;
  return true;
}

Result CheckName(DriverObject* driver, const char* nameIn, char* nameOut, uint16_t kind, const char* ldName) {
  if (!driver) return ErrInvalidParameter;
  IdentifierSets sets;
  // Stays 0 when the driver's own sets serve, which tells the end of the function that there is
  // nothing to close.
  uint32_t ld = 0;
  if (ldName && ldName[0] && !SameAsciiText(ldName, driver->langDriverName)) {
    if (Result rc = EngineLdOpen(ldName, &ld)) return rc;
    LanguageDriverSets(ld, &sets);
  } else {
    GlobalSets(&sets);
  }
  Result rc = 0;
  switch (kind) {
    case NameKindShort:
    case NameKindShortOther:
      // A null name sets rc instead of returning, so that an opened language driver is still
      // closed.
      rc = nameIn ? EngineValidateName(nameIn, nameOut, sets.start, sets.chars, kMaxShortName, 0)
                  : Result{ErrInvalidParameter};
      break;
    case NameKindTableFile:
    case NameKindFile: rc = CheckFileName(nameIn, nameOut, kind); break;
  }
  if (ld) EngineLdClose(&ld);
  return rc;
}

Result ValidateNameLd(DriverObject*, const char* name, uint16_t word, const char* ldName, uint16_t flag) {
  if (!flag) return ErrNotSupported;
  if (!name || !ldName) return ErrInvalidParameter;
  uint32_t ld = 0;
  if (Result rc = EngineLdOpen(ldName, &ld)) return rc;
  const Result rc = EngineValidateNameLd(name, word, kMaxShortName, ld, 1, "_", 0);
  EngineLdClose(&ld);
  return rc;
}
