// File access and failure reporting shared by the memo forms.
#include <cstring>

#include "engine/binding.h"
#include "engine/error_report.h"
#include "storage/memo/memo_internal.h"

namespace memo {

Result Report(const char* path, Result code) { return ReportFailure(code, kContextFilePath, path); }

Result OpenFile(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t* handle, uint16_t* openMode) {
  *openMode = FileModeFor(shareMode);
  Result r = readOnly == kOpenReadOnly ? EngineFileOpenReadOnly(path, *openMode, handle, 0)
                                       : EngineFileOpen(path, *openMode, handle, 0);
  return r == ErrCannotOpen ? Result{ErrMemoFileMissing} : r;
}

Result ReadAt(uint16_t handle, uint32_t position, uint8_t* buffer, uint32_t count) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, position, kSeekFromStart, &at) != 0 ||
      EngineFileReadCount(handle, buffer, count, &done) != 0 || done != count)
    return ErrReadFailed;
  return 0;
}

Result ReadUpTo(uint16_t handle, uint32_t length, uint64_t position, uint8_t* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  if (position >= length) return 0;
  const uint64_t room = length - position;
  if (count > room) count = static_cast<uint32_t>(room);
  uint32_t at = 0;
  if (EngineFileSeek(handle, static_cast<uint32_t>(position), kSeekFromStart, &at) != 0 ||
      EngineFileReadCount(handle, buffer, count, done) != 0)
    return ErrReadFailed;
  return 0;
}

Result WriteAt(uint16_t handle, uint32_t position, const uint8_t* buffer, uint32_t count) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, position, kSeekFromStart, &at) != 0 ||
      EngineFileWriteCount(handle, buffer, count, &done) != 0 || done != count)
    return ErrWriteFailed;
  return 0;
}

bool CopyPath(char* to, const char* path) {
  size_t n = std::strlen(path);
  if (n > kMaxPath) return false;
  std::memcpy(to, path, n + 1);
  return true;
}

Result LocateValue(uint16_t handle, uint32_t block, uint32_t blockSize, uint64_t* start, uint32_t* length) {
  if (EngineFileGetSize(handle, length) != 0) return ErrReadFailed;
  *start = static_cast<uint64_t>(block) * blockSize;
  if (block == 0 || *start >= *length) return ErrMemoCorrupt;
  return 0;
}

}  // namespace memo

bool ParseMemoReference(const uint8_t* reference, uint32_t* block) {
  *block = 0;
  if (!reference) return true;
  // Programs pad a reference with blanks, and some fill an empty one with zero bytes.
  auto padding = [](uint8_t c) { return c == ' ' || c == 0; };
  size_t i = 0;
  while (i < kMemoReferenceSize && padding(reference[i])) ++i;
  uint64_t n = 0;
  for (; i < kMemoReferenceSize && reference[i] >= '0' && reference[i] <= '9'; ++i) {
    n = n * 10 + (reference[i] - '0');
    if (n > UINT32_MAX) return false;
  }
  while (i < kMemoReferenceSize && padding(reference[i])) ++i;
  if (i < kMemoReferenceSize) return false;
  *block = static_cast<uint32_t>(n);
  return true;
}
