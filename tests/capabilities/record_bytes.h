// Reading capability records by byte offset, independently of the driver's struct layouts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace recbytes {

inline uint16_t Word(const std::vector<uint8_t>& r, size_t offset) {
  return static_cast<uint16_t>(r.at(offset) | (r.at(offset + 1) << 8));
}

// The text of a NUL-terminated, zero-padded field; "<unpadded>" when a byte after the NUL is
// not zero or the field has no NUL.
inline std::string Text(const std::vector<uint8_t>& r, size_t offset, size_t size) {
  std::string s;
  size_t i = 0;
  for (; i < size && r.at(offset + i); ++i) s += static_cast<char>(r[offset + i]);
  if (i == size) return "<unpadded>";
  for (; i < size; ++i)
    if (r.at(offset + i)) return "<unpadded>";
  return s;
}

inline bool Zero(const std::vector<uint8_t>& r, size_t offset, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (r.at(offset + i)) return false;
  return true;
}

inline std::vector<uint16_t> Words(const std::vector<uint8_t>& r, size_t offset, size_t count) {
  std::vector<uint16_t> w;
  for (size_t i = 0; i < count; ++i) w.push_back(Word(r, offset + 2 * i));
  return w;
}

}  // namespace recbytes
