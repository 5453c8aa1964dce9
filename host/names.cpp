// Name services: splitting and making paths, extensions, temporary names and name validation.
// Paths have no drive part here; "/" and "\" both separate components, and an extension is
// given and returned without its dot. Every output holds at most kMaxPath characters and a NUL;
// a longer result answers ErrInvalidFileName and leaves the output untouched.
#include <cstring>
#include <string>
#include <string_view>

#include "file_names.h"
#include "services.h"

namespace host {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The position just after the last separator (0 when there is none).
size_t NameStart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
  return 0;
}

// The position of the extension's dot in the last component, or npos. A leading dot belongs to
// the name (".profile" has no extension).
size_t ExtensionDot(std::string_view path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot <= start ? std::string_view::npos : dot;
}

Result Put(char* out, std::string_view text) {
  if (!out) return 0;
  if (text.size() > kMaxPath) return ErrInvalidFileName;
  // An empty view may carry no pointer at all.
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return 0;
}

Result Take(const char* text, std::string_view* out) {
  if (!text) return ErrInvalidFileName;
  size_t n = strnlen(text, kMaxPath + 1);
  if (n > kMaxPath) return ErrInvalidFileName;
  *out = std::string_view(text, n);
  return 0;
}

std::string_view WithoutDot(const char* ext) {
  std::string_view e = ext ? std::string_view(ext) : std::string_view{};
  if (!e.empty() && e.front() == '.') e.remove_prefix(1);
  return e;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Fails for a path without a name (empty, or ending with a separator).
Result EngineSplitPath(const char* path, char* drive, char* dir, char* name, char* ext) {
  std::string_view p;
  if (Result r = Take(path, &p)) return r;
  size_t start = NameStart(p);
  if (start == p.size()) return ErrInvalidFileName;
  size_t dot = ExtensionDot(p);
  std::string_view base = p.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : p.substr(dot + 1);
  Put(drive, "");
  Put(dir, p.substr(0, start));
  Put(name, base);
  Put(ext, extension);
  return 0;
}

Result EngineMakePath(char* out, const char* drive, const char* dir, const char* name, const char* ext) {
  if (!out) return ErrInvalidParameter;
  std::string path;
  if (drive) path += drive;
  if (dir && *dir) {
    path += dir;
    if (!IsSeparator(path.back())) path += '/';
  }
  if (name) path += name;
  if (std::string_view e = WithoutDot(ext); !e.empty()) {
    path += '.';
    path += e;
  }
  return Put(out, path);
}

// Replaces the last component's extension, or adds one; an empty extension removes it.
Result EngineSetExtension(char* out, const char* path, const char* ext) {
  std::string_view p;
  if (Result r = Take(path, &p)) return r;
  if (!out) return ErrInvalidParameter;
  size_t dot = ExtensionDot(p);
  std::string result(p.substr(0, dot));
  if (std::string_view e = WithoutDot(ext); !e.empty()) {
    result += '.';
    result += e;
  }
  return Put(out, result);
}

Result EngineGetExtension(const char* path, char* out) {
  std::string_view p;
  if (Result r = Take(path, &p)) return r;
  if (!out) return ErrInvalidParameter;
  size_t dot = ExtensionDot(p);
  return Put(out, dot == std::string_view::npos ? std::string_view{} : p.substr(dot + 1));
}

// File names are kept as given: shortening them would break the way back to the file.
Result EngineNormalizeFileName(const char* name, char* out) {
  std::string_view n;
  if (Result r = Take(name, &n)) return r;
  if (!out) return ErrInvalidParameter;
  return Put(out, n);
}

// The spelling on disk of an existing file named in any letter case, so that one file has one
// name; a missing or ambiguous name comes back as given.
Result EngineResolveFileName(const char* name, char* out) {
  std::string_view n;
  if (Result r = Take(name, &n)) return r;
  if (!out) return ErrInvalidParameter;
  std::string spelled;
  return Put(out, ResolveExisting(name, &spelled) == 0 ? std::string_view(spelled) : n);
}

// "\" becomes "/", and repeated separators one.
Result EngineNormalizeTablePath(const char* path, char* out) {
  std::string_view p;
  if (Result r = Take(path, &p)) return r;
  if (!out) return ErrInvalidParameter;
  std::string result;
  for (char c : p) {
    if (IsSeparator(c) && !result.empty() && result.back() == '/') continue;
    result += IsSeparator(c) ? '/' : c;
  }
  return Put(out, result);
}

// Drops a "DBF" extension (any letter case); other extensions stay.
Result EngineStripTableExtension(const char* path, char* out) {
  std::string_view p;
  if (Result r = Take(path, &p)) return r;
  if (!out) return ErrInvalidParameter;
  size_t dot = ExtensionDot(p);
  if (dot != std::string_view::npos && SameAscii(p.substr(dot + 1), "DBF")) p = p.substr(0, dot);
  return Put(out, p);
}

// Counts up the digits that end the base name ("TEMP000" -> "TEMP001", "__KYT007.DBF" ->
// "__KYT008.DBF") until no file of that name exists; a name without digits gets "000" first.
// The caller still creates the file exclusively: another process may take the name meanwhile.
Result EngineMakeTempName(char* name) {
  std::string_view n;
  if (Result r = Take(name, &n)) return r;
  size_t dot = ExtensionDot(n);
  std::string base(n.substr(0, dot));
  std::string ext(dot == std::string_view::npos ? std::string_view{} : n.substr(dot));
  size_t digits = base.size();
  while (digits > NameStart(base) && base[digits - 1] >= '0' && base[digits - 1] <= '9') --digits;
  if (digits == base.size()) base += "000";
  size_t width = base.size() - digits;
  std::string stem = base.substr(0, digits);
  unsigned long limit = 1;
  for (size_t i = 0; i < width && limit < 1000000000ul; ++i) limit *= 10;
  for (unsigned long k = std::stoul(base.substr(digits)); k < limit; ++k) {
    std::string number = std::to_string(k);
    std::string candidate = stem + std::string(width - number.size(), '0') + number + ext;
    if (candidate.size() > kMaxPath) return ErrInvalidFileName;
    if (!EngineFileExists(candidate.c_str())) return Put(name, candidate);
  }
  return ErrInvalidFileName;
}

// The first character must be in startSet, the others in startSet or charSet; at most maxLen
// characters. out, when given, receives the name.
Result EngineValidateName(const char* name, char* out, const char* startSet, const char* charSet, uint16_t maxLen,
                          uint16_t) {
  if (!name || !startSet) return ErrInvalidParameter;
  size_t n = strnlen(name, static_cast<size_t>(maxLen) + 1);
  if (n == 0 || n > maxLen) return ErrFieldTooWide;
  auto inSet = [](const char* set, char c) { return set && c && std::strchr(set, c) != nullptr; };
  if (!inSet(startSet, name[0])) return ErrFieldTooWide;
  for (size_t i = 1; i < n; ++i)
    if (!inSet(startSet, name[i]) && !inSet(charSet, name[i])) return ErrFieldTooWide;
  if (out) {
    std::memcpy(out, name, n);
    out[n] = 0;
  }
  return 0;
}

// The same rule with the sets of a language driver: its letters start a name, its letters,
// digits and the extra characters follow.
Result EngineValidateNameLd(const char* name, uint16_t, uint16_t maxLen, uint32_t ld, uint16_t, const char* extra,
                            uint16_t) {
  if (!name) return ErrInvalidParameter;
  size_t n = strnlen(name, static_cast<size_t>(maxLen) + 1);
  if (n == 0 || n > maxLen) return ErrFieldTooWide;
  for (size_t i = 0; i < n; ++i) {
    uint16_t c = static_cast<uint8_t>(name[i]);
    bool letter = EngineLdIsLetter(ld, c) != 0;
    bool follower = EngineLdIsDigit(ld, c) != 0 || (extra && std::strchr(extra, name[i]) != nullptr);
    if (!letter && (i == 0 || !follower)) return ErrFieldTooWide;
  }
  return 0;
}

}  // namespace host
