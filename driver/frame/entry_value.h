// The text of one configuration or option entry: the engine hands each as a field descriptor
// naming its offset and length in a value record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "abi/field_desc.h"

// Copies at most the descriptor's length, up to its first NUL, into out (size bytes with the
// NUL). False when it does not fit.
inline bool CopyEntryValue(const FieldDesc& desc, const uint8_t* record, char* out, size_t size) {
  size_t n = 0;
  while (n < desc.length && record[desc.offset + n] != 0) ++n;
  if (n >= size) return false;
  std::memcpy(out, record + desc.offset, n);
  out[n] = 0;
  return true;
}
