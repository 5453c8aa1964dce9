// File access, failure reporting and the piece writer shared by the memo forms.
#include <algorithm>
#include <cstring>

#include "engine/binding.h"
#include "engine/error_report.h"
#include "storage/memo/memo_internal.h"

namespace memo {

// Gives the memo code positioned file access, block arithmetic and a writer that stores a value
// piece by piece. A value's first block is chosen first, BeginValue then records its position and
// length in a PendingValue, and each WritePiece call advances that state until the last piece
// clears it. Apart from Report, the functions return bare result codes, so a caller that knows the
// path passes the code through Report.
Result Report(const char* path, Result code) { return ReportFailure(code, kContextFilePath, path); }

Result OpenFile(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t* handle, uint16_t* openMode) {
  *openMode = FileModeFor(shareMode);
  Result r = readOnly == kOpenReadOnly ? EngineFileOpenReadOnly(path, *openMode, handle, 0)
                                       : EngineFileOpen(path, *openMode, handle, 0);
  switch (r) {
    case ErrCannotOpen: return ErrMemoFileMissing;
    case ErrNoWriteAccess: return ErrFileAccess;
    default: return r;
  }
}

// A short read fails here, whereas ReadUpTo accepts one and leaves the caller to judge the count.
Result ReadAt(uint16_t handle, uint32_t position, uint8_t* buffer, uint32_t count) {
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(handle, position, kSeekFromStart, &at) != 0 ||
      EngineFileReadCount(handle, buffer, count, &done) != 0 || done != count)
    return ErrReadFailed;
  return 0;
}

Result ReadUpTo(uint16_t handle, uint32_t length, uint64_t position, uint8_t* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  // Starting at or past the end succeeds with nothing read; the value readers turn that zero into
  // ErrMemoCorrupt.
  if (position >= length) return 0;
  const uint64_t room = length - position;
  // With length 1000 and position 900, a request for 512 bytes is cut to 100.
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

// Rounds up, so a partly filled last block counts: 1025 bytes in 512-byte blocks give 3. The sum
// is 64-bit so that a length near the 32-bit limit cannot wrap.
Result FileBlocks(uint16_t handle, uint32_t blockSize, uint32_t* blocks) {
  uint32_t length = 0;
  if (EngineFileGetSize(handle, &length) != 0) return ErrReadFailed;
  *blocks = static_cast<uint32_t>((uint64_t{length} + blockSize - 1) / blockSize);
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
  // Block 0 holds the file header, so no value can start there.
  if (block == 0 || *start >= *length) return ErrMemoCorrupt;
  return 0;
}

// An empty value takes no blocks: its reference is block 0, and any value still pending is
// dropped.
bool NoValue(PendingValue* v, uint32_t length, uint8_t* reference) {
  v->active = 0;
  if (length) return false;
  StoreMemoReference(reference, 0);
  return true;
}

Result AppendBlocks(uint16_t handle, uint32_t blockSize, uint32_t next, uint32_t lowest, uint64_t n, uint32_t* first,
                    uint32_t* after) {
  uint32_t end = 0;
  if (Result r = FileBlocks(handle, blockSize, &end)) return r;
  // The recorded next block may lie before the file's real end, and the larger one wins: next 5,
  // end 7, lowest 1 and n 2 give first 7, after 9.
  const uint64_t at = std::max({next, end, lowest});
  if ((at + n) * blockSize > kMaxFileLength) return ErrWriteFailed;
  *first = static_cast<uint32_t>(at);
  *after = static_cast<uint32_t>(at + n);
  return 0;
}

void BeginValue(PendingValue* v, uint32_t block, uint32_t blockSize, uint32_t length) {
  // The product is 32-bit, so the block's byte offset must fit in it.
  v->position = block * blockSize;
  v->remaining = length;
  v->active = 1;
  v->firstChunk = 1;
}

Result WritePiece(uint16_t handle, PendingValue* v, uint8_t* buffer, uint32_t count, uint16_t isLast,
                  const uint8_t* header, uint32_t headerSize, ValueEnd end) {
  if (!v->active) return ErrInvalidState;
  // The last piece must bring exactly what remains. With 100 left, a last piece of 60 is refused,
  // but 100 followed by an empty last piece is accepted.
  if ((!buffer && (count || v->firstChunk)) || count > v->remaining || (isLast && count != v->remaining))
    return ErrInvalidParameter;
  // The caller leaves headerSize bytes free before the first piece's data; count excludes them.
  const uint32_t room = v->firstChunk ? headerSize : 0;
  if (room) std::memcpy(buffer, header, room);
  // Nothing more is written to a value whose piece failed: its reference is not to be stored.
  v->active = 0;
  const uint64_t trailer = isLast ? uint64_t{end.terminatorSize} + end.filler : 0;
  const uint64_t total = uint64_t{room} + count + trailer;
  if (v->position + total > kMaxFileLength) return ErrWriteFailed;
  Result r = 0;
  if (trailer == 0) {
    r = WriteAt(handle, v->position, buffer, static_cast<uint32_t>(total));
  } else {
    // The caller's buffer need not have space after the data, so header, data and ending are
    // joined in a copy: 8 + 100 + 404 filler bytes make one 512-byte write.
    auto* staging = static_cast<uint8_t*>(EngineAlloc(static_cast<uint32_t>(total)));
    if (!staging) return ErrNoMemory;
    if (room + count) std::memcpy(staging, buffer, room + count);
    if (end.terminatorSize) std::memcpy(staging + room + count, end.terminator, end.terminatorSize);
    std::memset(staging + room + count + end.terminatorSize, 0, end.filler);
    r = WriteAt(handle, v->position, staging, static_cast<uint32_t>(total));
    EngineFree(staging);
  }
  if (r) return r;
  v->position += static_cast<uint32_t>(total);
  // Only data counts here, while position also moves past header and ending.
  v->remaining -= count;
  v->firstChunk = 0;
  v->active = isLast ? 0 : 1;
  return 0;
}

// An equal length passes, but the caller's old length must match the stored one.
Result CheckTruncation(uint32_t oldLength, uint32_t newLength, uint32_t storedLength) {
  return newLength > oldLength || oldLength != storedLength ? Result{ErrInvalidParameter} : Result{0};
}

}  // namespace memo
