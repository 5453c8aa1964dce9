// What the memo forms share inside the memo module: failure reporting with the file's path,
// file access with every position checked against the file's length, and the read operations
// of each form that the operation tables name.
#pragma once
#include <cstdint>

#include "storage/memo/memo_file.h"

namespace memo {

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

Result Dbt3ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt3GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);
Result Dbt4ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead);
Result Dbt4GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length);

}  // namespace memo
