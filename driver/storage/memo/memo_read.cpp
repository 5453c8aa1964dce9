// Reading values from the two DBT forms. Every block number, offset and length that comes from
// a reference or from the file is checked against the file's length before it is used, so a
// damaged memo file answers ErrMemoCorrupt rather than a read far past its end.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {

// Finds the value's start, or answers the reference's own fault.
Result Start(uint16_t handle, const uint8_t* reference, uint32_t blockSize, uint64_t* start, uint32_t* fileLength) {
  uint32_t block = 0;
  if (!ParseMemoReference(reference, &block)) return ErrMemoCorrupt;
  return LocateValue(handle, block, blockSize, start, fileLength);
}

// Copies the bytes a read brought; none is ErrMemoCorrupt, a short read counts what it brought.
Result ReadData(uint16_t handle, uint32_t fileLength, uint64_t position, uint16_t count, uint8_t* buffer,
                uint16_t* bytesRead) {
  uint32_t done = 0;
  if (Result r = ReadUpTo(handle, fileLength, position, buffer, count, &done)) return r;
  if (done == 0) return ErrMemoCorrupt;
  *bytesRead = static_cast<uint16_t>(done);
  return 0;
}

// The level-4 value header: 0xFFFF, 8, then the stored length (data + 8), which must fit in
// what the file holds after the header. An enciphered value's header is the start of its first
// block, read whole and deciphered.
Result ReadHeader(Dbt4Memo* d, const uint8_t* reference, uint64_t* dataStart, uint32_t* dataLength,
                  uint32_t* fileLength) {
  uint64_t start = 0;
  if (Result r = Start(d->fileHandle, reference, d->blockSize, &start, fileLength)) return r;
  if (start + kValueHeaderSize > *fileLength) return ErrMemoCorrupt;
  uint8_t header[kValueHeaderSize];
  if (d->enciphered) {
    if (Result r = ReadDecipheredBlock(d, static_cast<uint32_t>(start / d->blockSize))) return r;
    std::memcpy(header, d->cipherBlock, sizeof header);
  } else if (Result r = ReadAt(d->fileHandle, static_cast<uint32_t>(start), header, sizeof header)) {
    return r;
  }
  const uint32_t stored = LoadLe32(header + 4);
  if (LoadLe16(header) != 0xFFFF || LoadLe16(header + 2) != kValueHeaderSize || stored < kValueHeaderSize ||
      stored - kValueHeaderSize > *fileLength - (start + kValueHeaderSize))
    return ErrMemoCorrupt;
  *dataStart = start + kValueHeaderSize;
  *dataLength = stored - kValueHeaderSize;
  return 0;
}

}  // namespace

Result ReadDbt4Header(Dbt4Memo* d, const uint8_t* reference, uint32_t* block, uint32_t* dataLength) {
  uint64_t dataStart = 0;
  uint32_t fileLength = 0;
  if (Result r = ReadHeader(d, reference, &dataStart, dataLength, &fileLength)) return r;
  *block = static_cast<uint32_t>((dataStart - kValueHeaderSize) / d->blockSize);
  return 0;
}

Result Dbt3ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead) {
  auto* d = reinterpret_cast<Dbt3Memo*>(m);
  *bytesRead = 0;
  uint64_t start = 0;
  uint32_t fileLength = 0;
  Result r = Start(d->fileHandle, reference, kDbt3BlockSize, &start, &fileLength);
  if (r == 0) r = ReadData(d->fileHandle, fileLength, start + offset, count, buffer, bytesRead);
  return r ? Report(d->path, r) : Result{0};
}

// The value ends at its first 0x1A; one that runs to the end of the file is damaged.
Result Dbt3GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length) {
  auto* d = reinterpret_cast<Dbt3Memo*>(m);
  *length = 0;
  uint64_t start = 0;
  uint32_t fileLength = 0;
  if (Result r = Start(d->fileHandle, reference, kDbt3BlockSize, &start, &fileLength)) return Report(d->path, r);
  uint32_t scanned = 0;
  for (;;) {
    uint32_t done = 0;
    if (Result r = ReadUpTo(d->fileHandle, fileLength, start + scanned, d->scanBuffer, sizeof d->scanBuffer, &done))
      return Report(d->path, r);
    if (done == 0) return Report(d->path, ErrMemoCorrupt);
    if (const void* end = std::memchr(d->scanBuffer, kDbt3EndOfValue, done)) {
      *length = scanned + static_cast<uint32_t>(static_cast<const uint8_t*>(end) - d->scanBuffer);
      return 0;
    }
    scanned += done;
  }
}

Result Dbt4ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                         uint16_t* bytesRead) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  *bytesRead = 0;
  uint64_t dataStart = 0;
  uint32_t dataLength = 0, fileLength = 0;
  Result r = ReadHeader(d, reference, &dataStart, &dataLength, &fileLength);
  if (r == 0) r = ReadData(d->fileHandle, fileLength, dataStart + offset, count, buffer, bytesRead);
  return r ? Report(d->path, r) : Result{0};
}

Result Dbt4GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length) {
  auto* d = reinterpret_cast<Dbt4Memo*>(m);
  *length = 0;
  uint64_t dataStart = 0;
  uint32_t fileLength = 0;
  if (Result r = ReadHeader(d, reference, &dataStart, length, &fileLength)) return Report(d->path, r);
  return 0;
}

}  // namespace memo
