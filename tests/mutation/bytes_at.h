// Integers in a file's bytes at an offset, for files that may be cut anywhere: a read past the
// end gives 0 and a write past it does nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "abi/byte_order.h"

namespace mutation {

inline uint32_t LoadLe16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? ::LoadLe16(&b[at]) : 0;
}
inline uint32_t LoadLe32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? ::LoadLe32(&b[at]) : 0;
}
inline uint32_t LoadBe16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 <= b.size() ? ::LoadBe16(&b[at]) : 0;
}
inline uint32_t LoadBe32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 <= b.size() ? ::LoadBe32(&b[at]) : 0;
}
inline void StoreLe16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  if (at + 2 <= b->size()) ::StoreLe16(&(*b)[at], v);
}
inline void StoreLe32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  if (at + 4 <= b->size()) ::StoreLe32(&(*b)[at], v);
}
inline void StoreBe16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  if (at + 2 <= b->size()) ::StoreBe16(&(*b)[at], v);
}
inline void StoreBe32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  if (at + 4 <= b->size()) ::StoreBe32(&(*b)[at], v);
}

}  // namespace mutation
