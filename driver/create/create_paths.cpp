/*
 * Edits and cuts path strings in the caller's buffers, looking only at the part after the last
 * "/", so dots or digits in directory names have no effect.
 */
#include "create/create_paths.h"

#include <cstring>

#include "abi/engine_services.h"
#include "frame/ascii_text.h"

namespace {

const char* BaseOf(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}

}  // namespace

Result AddMissingExtension(char* path, const char* ext) {
  if (std::strchr(BaseOf(path), '.')) return 0;
  // The 1 is the dot; a result of exactly kMaxPath characters still fits, the NUL taking the
  // buffer's last byte.
  if (std::strlen(path) + 1 + std::strlen(ext) > kMaxPath) return ErrInvalidFileName;
  std::strcat(path, ".");
  std::strcat(path, ext);
  return 0;
}

void TableNameOf(const char* path, bool withoutAnyExtension, char* out, size_t size) {
  const char* base = BaseOf(path);
  size_t n = std::strlen(base);
  const char* dot = std::strrchr(base, '.');
  if (dot && (withoutAnyExtension || SameAsciiText(dot + 1, "DBF"))) n = static_cast<size_t>(dot - base);
  if (n >= size) n = size - 1;
  for (size_t i = 0; i < n; ++i) out[i] = AsciiUpper(base[i]);
  out[n] = 0;
}

bool NextTempName(char* path) {
  char* base = const_cast<char*>(BaseOf(path));
  char* end = std::strrchr(base, '.');
  if (!end) end = base + std::strlen(base);
  char* digit = end;
  while (digit > base && digit[-1] >= '0' && digit[-1] <= '9') {
    --digit;
    // A 9 becomes 0 and carries left: "TEMP099" gives "TEMP100". "T99" returns false, with the
    // path already changed to "T00".
    if (*digit != '9') {
      ++*digit;
      return true;
    }
    *digit = '0';
  }
  return false;
}
