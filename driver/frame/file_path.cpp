/*
 * Normalises a path by its text alone, in one pass that appends each component to out and cuts the
 * last one off again at "..".
 */
#include "frame/file_path.h"

#include <cstring>

bool NormalisePath(const char* path, char* out, size_t outSize) {
  if (outSize == 0) return false;
  size_t n = 0;
  bool absolute = path[0] == '/';
  if (absolute) {
    if (outSize < 2) return false;
    out[n++] = '/';
  }
  size_t root = n;  // ".." never climbs above this
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* start = p;
    while (*p && *p != '/') ++p;
    size_t len = static_cast<size_t>(p - start);
    if (len == 0 || (len == 1 && start[0] == '.')) continue;
    if (len == 2 && start[0] == '.' && start[1] == '.') {
      size_t cut = n;
      while (cut > root && out[cut - 1] != '/') --cut;
      // A kept ".." cannot be folded by another: "a/../../b" becomes "../b", while "/a/../../b"
      // becomes "/b".
      bool lastIsParent = n - cut == 2 && out[cut] == '.' && out[cut + 1] == '.';
      if (n > root && !lastIsParent) {
        // Drops the separator along with the component, so "a/b/.." leaves "a".
        n = cut > root ? cut - 1 : root;
        continue;
      }
      if (absolute) continue;  // nothing lies above the root
    }
    if (n > root) {
      if (n + 1 >= outSize) return false;
      out[n++] = '/';
    }
    if (n + len >= outSize) return false;
    std::memcpy(out + n, start, len);
    n += len;
  }
  // A path that folds away completely, such as "a/..", becomes ".".
  if (n == 0) {
    if (outSize < 2) return false;
    out[n++] = '.';
  }
  out[n] = 0;
  return true;
}
