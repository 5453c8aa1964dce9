// What the memo forms share inside the memo module: failure reporting with the file's path,
// file access with every position checked against the file's length, the object of an open in
// progress, the flush and close of the forms that cache header state, and the read operations
// of each form that the operation tables name.
#pragma once
#include <cstdint>
#include <utility>

#include "engine/binding.h"
#include "storage/memo/memo_file.h"

namespace memo {

// The level-3 DBT form's fixed block size.
constexpr uint32_t kDbt3BlockSize = 512;
// A level-4 DBT value starts with 0xFFFF, the header's size and the value's stored length.
constexpr uint32_t kDbt4ValueHeaderSize = 8;

// Pushes code to the engine's error stack with the memo file's path and returns it.
Result Report(const char* path, Result code);

// Opens the file as the open operations do: share mode 16 when shareMode is 1, else 64;
// read-only when readOnly is 1. A missing file answers ErrMemoFileMissing.
Result OpenFile(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t* handle, uint16_t* openMode);

// Reads exactly count bytes at position; anything less is ErrReadFailed.
Result ReadAt(uint16_t handle, uint32_t position, uint8_t* buffer, uint32_t count);

// Reads up to count bytes at position, never past the file's end (length): *done is what came.
// A position at or past the end brings nothing.
Result ReadUpTo(uint16_t handle, uint32_t length, uint64_t position, uint8_t* buffer, uint32_t count, uint32_t* done);

// Writes count bytes at position; anything less is ErrWriteFailed.
Result WriteAt(uint16_t handle, uint32_t position, const uint8_t* buffer, uint32_t count);

// Copies path into a kMaxPath + 1 buffer; false when it does not fit.
bool CopyPath(char* to, const char* path);

// Where a value's first block starts, checked against the file: ErrMemoCorrupt when the block is
// 0 (the header) or starts at or past the end; *length is the file's length.
Result LocateValue(uint16_t handle, uint32_t block, uint32_t blockSize, uint64_t* start, uint32_t* length);

// Closes the file of a memo object (when it has one) and frees the object with what it owns.
template <typename Memo>
void Discard(Memo* d) {
  if (d->fileHandle) EngineFileClose(d->fileHandle);
  if constexpr (requires { d->stagingBlock; }) EngineFree(d->stagingBlock);
  EngineFree(d);
}

// The zero-filled object of an open in progress: every return before Keep() discards it with
// its file, so that a failed open leaves nothing open or allocated.
template <typename Memo>
class PendingMemo {
 public:
  PendingMemo() : d_(static_cast<Memo*>(EngineAllocZeroed(1, sizeof(Memo)))) {}
  ~PendingMemo() {
    if (d_) Discard(d_);
  }
  PendingMemo(const PendingMemo&) = delete;
  PendingMemo& operator=(const PendingMemo&) = delete;

  Memo* operator->() const { return d_; }
  MemoFile* Keep() { return reinterpret_cast<MemoFile*>(std::exchange(d_, nullptr)); }

  // The steps every form begins with: the object, its path and its open file, read-only when
  // readOnly is 1, shared by other programs when shared is non-zero. 0, ErrNoMemory,
  // ErrInvalidFileName or the open's failure.
  Result Begin(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared) {
    if (!d_) return ErrNoMemory;
    if (!CopyPath(d_->path, path)) return ErrInvalidFileName;
    uint16_t openMode = 0;
    if (Result r = OpenFile(path, readOnly, shareMode, &d_->fileHandle, &openMode)) return r;
    if constexpr (requires { d_->openMode; }) d_->openMode = openMode;
    if constexpr (requires { d_->shared; }) d_->shared = shared ? 1 : 0;
    d_->readOnly = readOnly == kOpenReadOnly ? 1 : 0;
    return 0;
  }

 private:
  Memo* d_;
};

// Flush and close of a form that caches state of its header: WriteState writes it back (and
// writes nothing to a shared or read-only file). A failed write at close is not reported.
template <typename Memo, Result (*WriteState)(const Memo*)>
Result FlushCachedState(MemoFile* m) {
  auto* d = reinterpret_cast<Memo*>(m);
  if (Result r = WriteState(d)) return Report(d->path, r);
  return 0;
}

template <typename Memo, Result (*WriteState)(const Memo*)>
Result CloseWritingCachedState(MemoFile* m) {
  auto* d = reinterpret_cast<Memo*>(m);
  WriteState(d);
  Result r = EngineFileClose(d->fileHandle);
  EngineFree(d);
  return r;
}

Result Dbt3ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt3GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);
Result Dbt4ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt4GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);

}  // namespace memo
