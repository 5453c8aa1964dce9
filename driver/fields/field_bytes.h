// Small tests on field images shared by the converters and the comparisons.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Longest field image copied out to be read as NUL-terminated text.
constexpr size_t kMaxFieldText = 255;

// Copies and fills of field images: an image of no width may have no bytes behind it, so a
// copy of none touches neither pointer.
inline void CopyBytes(void* to, const void* from, size_t n) {
  if (n) std::memcpy(to, from, n);
}
inline void FillBytes(void* to, uint8_t c, size_t n) {
  if (n) std::memset(to, c, n);
}

inline bool AllBlank(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != ' ') return false;
  return true;
}

// A numeric image is blank when its last byte is a blank (nothing right-aligned in it) or it
// starts with '*' (a value that did not fit). An empty image is blank.
inline bool NumericBlank(const uint8_t* bytes, size_t n) { return n == 0 || bytes[n - 1] == ' ' || bytes[0] == '*'; }

inline bool IsTrueLetter(uint8_t c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }
inline bool IsFalseLetter(uint8_t c) { return c == 'F' || c == 'f' || c == 'N' || c == 'n'; }

// Copies at most kMaxFieldText bytes of an image into `text` (kMaxFieldText + 1 bytes) as a
// NUL-terminated string: field images carry no NUL of their own.
inline const char* FieldText(const uint8_t* bytes, size_t n, char* text) {
  if (n > kMaxFieldText) n = kMaxFieldText;
  CopyBytes(text, bytes, n);
  text[n] = '\0';
  return text;
}
