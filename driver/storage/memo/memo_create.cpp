// New, empty memo files of the two DBT forms, as table creation and the memo rebuild make them.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {
namespace {

constexpr size_t kNameAt = 8;
constexpr size_t kNameSize = 9;
constexpr size_t kMarkAt = 18;
constexpr uint16_t kLevel4Mark = 0x0102;
constexpr size_t kBlockSizeAt = 20;
constexpr size_t kCipherAt = 22;
constexpr uint8_t kEnciphered = 0xFF;

// Creates path, lets fill write it, and closes it; a file that could not be written whole is
// deleted again.
template <typename Fill>
Result Create(const char* path, Fill&& fill) {
  uint16_t handle = 0;
  if (Result r = EngineFileCreateNew(path, &handle, 0)) return Report(path, r);
  const bool written = fill(handle);
  EngineFileClose(handle);
  if (written) return 0;
  EngineFileDelete(path);
  return Report(path, ErrWriteFailed);
}

}  // namespace
}  // namespace memo

// Next free block 1, and the file one block long.
Result CreateDbt3File(const char* path) {
  return memo::Create(path, [](uint16_t handle) {
    uint8_t bytes[4];
    StoreLe32(bytes, 1);
    uint32_t at = 0, done = 0;
    return memo::WriteAt(handle, 0, bytes, sizeof bytes) == 0 &&
           EngineFileSeek(handle, memo::kDbt3BlockSize, 0, &at) == 0 &&
           EngineFileWriteCount(handle, nullptr, 0, &done) == 0;
  });
}

// The 24-byte header (first free block 1, an empty head node, the name, the level-4 mark, the
// block size and the cipher mark), and the file one block long.
Result CreateDbt4File(const char* path, const char* tableName, uint16_t blockSize, uint16_t enciphered) {
  if (!tableName || blockSize < memo::kDbt4HeaderSize || (enciphered && blockSize % 4 != 0))
    return memo::Report(path, ErrInvalidParameter);
  uint8_t header[memo::kDbt4HeaderSize] = {};
  StoreLe32(header, 1);
  std::memcpy(header + memo::kNameAt, tableName, strnlen(tableName, memo::kNameSize));
  StoreLe16(header + memo::kMarkAt, memo::kLevel4Mark);
  StoreLe16(header + memo::kBlockSizeAt, blockSize);
  header[memo::kCipherAt] = enciphered ? memo::kEnciphered : 0;
  return memo::Create(path, [&](uint16_t handle) {
    return memo::WriteAt(handle, 0, header, sizeof header) == 0 && EngineFileSetSize(handle, blockSize) == 0;
  });
}

// The big-endian header (next free block, block size) in a 512-byte header area, and the file
// as long as the blocks that area takes.
Result CreateFptFile(const char* path, uint16_t blockSize) {
  if (blockSize == 0) return memo::Report(path, ErrInvalidParameter);
  constexpr uint32_t kHeaderArea = 512;
  const uint32_t first = (kHeaderArea + blockSize - 1) / blockSize;
  uint8_t header[memo::kFptHeaderSize] = {};
  StoreBe32(header, first);
  StoreBe16(header + memo::kFptBlockSizeAt, blockSize);
  return memo::Create(path, [&](uint16_t handle) {
    return memo::WriteAt(handle, 0, header, sizeof header) == 0 &&
           EngineFileSetSize(handle, first * uint32_t{blockSize}) == 0;
  });
}
