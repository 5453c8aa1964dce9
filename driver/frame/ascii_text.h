// Text comparison that ignores ASCII letter case only, whatever the locale: names of
// configuration entries, file extensions and language drivers compare this way.
#pragma once

inline char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool SameAsciiText(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (AsciiUpper(*a) != AsciiUpper(*b)) return false;
  return *a == *b;
}
