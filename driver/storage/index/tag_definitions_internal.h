// What the two tag-definition readers share: the file a reader works on, and the filling of a
// description's texts, which must end within both the file's field and the description's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "abi/index_keys.h"
#include "storage/index/tag_definitions.h"

namespace tagdefs {

// The index file opened read-only and exclusively as a byte source, closed by the destructor.
class SourceFile {
 public:
  // ErrIndexNotFound for a missing file, else the open's failure.
  Result Open(const char* path);
  ~SourceFile();
  const ByteSource& source() const { return source_; }

 private:
  static Result Read(void* context, uint32_t position, uint8_t* buffer, uint32_t count);
  uint16_t handle_ = 0;
  ByteSource source_{Read, this, 0};
};

// The text of at most fieldSize bytes at from (its end: the first NUL, or the field's end when
// endsAtField) into a description field of kIndexDescExpressionSize or smaller; false when it
// does not end within from's field or does not fit the description's field with its NUL.
inline bool PutDescText(uint8_t* field, size_t descSize, const uint8_t* from, size_t fieldSize, bool endsAtField) {
  const void* nul = std::memchr(from, 0, fieldSize);
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - from) : fieldSize;
  if ((!nul && !endsAtField) || n >= descSize) return false;
  std::memset(field, 0, descSize);
  std::memcpy(field, from, n);
  return true;
}

// The index file path of a description; false when it does not fit the field with its NUL.
inline bool PutDescPath(uint8_t* desc, const char* path) {
  return PutDescText(desc + kIndexDescPath, kIndexDescPathSize, reinterpret_cast<const uint8_t*>(path),
                     std::strlen(path) + 1, false);
}

}  // namespace tagdefs
