// Names of a table's companion files, derived from the table path alone.
#include <cstring>

#include "frame/file_extension.h"
#include "storage/dbf/dbf_format.h"

namespace dbf {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// Position of the extension's dot in the last path component, or the path's length.
size_t ExtensionDot(const char* path, size_t length) {
  for (size_t i = length; i-- > 0;) {
    if (path[i] == '.') return i;
    if (path[i] == '/' || path[i] == '\\') break;
  }
  return length;
}

bool SameExtension(const char* ext, size_t n, const char* want) {
  if (n != std::strlen(want)) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(ext[i]) != want[i]) return false;
  return true;
}

}  // namespace

bool CompanionPath(const char* tablePath, char kind, char* out, size_t outSize) {
  size_t length = std::strlen(tablePath);
  size_t dot = ExtensionDot(tablePath, length);
  const char* ext = dot < length ? tablePath + dot + 1 : "";
  size_t extLength = dot < length ? length - dot - 1 : 0;
  char newExt[kExtensionSize] = {};
  size_t tail = 0;  // characters of a longer extension kept after the third
  if (extLength <= 3) {
    CompanionExtension(ext, kind, newExt);
  } else {
    // Never the table's own extension: the third character is replaced here too.
    std::memcpy(newExt, ext, 2);
    newExt[2] = kind;
    tail = extLength - 3;
  }
  size_t need = dot + 1 + 3 + tail + 1;
  if (need > outSize) return false;
  std::memcpy(out, tablePath, dot);
  out[dot] = '.';
  std::memcpy(out + dot + 1, newExt, 3);
  std::memcpy(out + dot + 4, ext + 3 * (extLength > 3), tail);
  out[need - 1] = 0;
  return true;
}

bool IsCvtPath(const char* path) {
  size_t length = std::strlen(path);
  size_t dot = ExtensionDot(path, length);
  return dot < length && SameExtension(path + dot + 1, length - dot - 1, "CVT");
}

}  // namespace dbf
