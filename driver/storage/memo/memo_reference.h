// The memo reference a record's memo, OLE or binary field holds: the value's first block as
// decimal digits, right-aligned after blanks, or 10 blanks for none. Header-only, because the
// engine's BLOB objects read and write references too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t kMemoReferenceSize = 10;

// Reads the block number of a reference (null or blank: 0): leading blanks skipped, digits up to
// the first other byte. False when the number does not fit 32 bits, which no file can hold.
inline bool ParseMemoReference(const uint8_t* reference, uint32_t* block) {
  *block = 0;
  if (!reference) return true;
  size_t i = 0;
  while (i < kMemoReferenceSize && reference[i] == ' ') ++i;
  uint64_t n = 0;
  for (; i < kMemoReferenceSize && reference[i] >= '0' && reference[i] <= '9'; ++i) {
    n = n * 10 + (reference[i] - '0');
    if (n > UINT32_MAX) return false;
  }
  *block = static_cast<uint32_t>(n);
  return true;
}

// Writes block as a reference: right-aligned digits after blanks, 10 blanks for block 0.
inline void StoreMemoReference(uint8_t* reference, uint32_t block) {
  std::memset(reference, ' ', kMemoReferenceSize);
  for (size_t i = kMemoReferenceSize; block != 0; block /= 10) reference[--i] = static_cast<uint8_t>('0' + block % 10);
}
