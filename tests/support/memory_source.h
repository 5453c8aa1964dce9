// Bytes in memory as the byte source the tag-definition readers take, for tests and fuzz
// targets that hand them a file's bytes without a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "storage/index/tag_definitions.h"

class MemorySource {
 public:
  MemorySource(const uint8_t* data, size_t size)
      : data_(data), source_{Read, this, static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size)} {}
  const ByteSource& source() const { return source_; }

 private:
  static Result Read(void* context, uint32_t position, uint8_t* buffer, uint32_t count) {
    auto* m = static_cast<MemorySource*>(context);
    if (uint64_t{position} + count > m->source_.size) return ErrReadFailed;
    std::memcpy(buffer, m->data_ + position, count);
    return 0;
  }
  const uint8_t* data_;
  ByteSource source_;
};
