// The engine's open-BLOB object that EngineOpenBlob hands out: its first member points at a
// six-slot table through which the driver reads, edits, commits and closes one value of a memo
// file. Edits stay in the object until BlobCommit.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct EngineBlob;

struct EngineBlobOps {
  Result (*BlobGetSize)(EngineBlob*, uint32_t* size);  // 0
  // Reading at or past the end answers ErrBlobPartialRead with the count that came.
  Result (*BlobRead)(EngineBlob*, uint32_t offset, uint32_t length, void* buffer, uint32_t* count);  // 1
  Result (*BlobTruncate)(EngineBlob*, uint32_t length);                                              // 2
  Result (*BlobWrite)(EngineBlob*, uint32_t offset, uint32_t length, const void* buffer);            // 3
  // changed 0: nothing written; 1: the value went to new blocks, the field holds its reference.
  Result (*BlobCommit)(EngineBlob*, const uint8_t* oldReference, uint8_t* reference, uint32_t zero,
                       uint16_t* changed);  // 4
  Result (*BlobClose)(EngineBlob*);         // 5
};

struct EngineBlob {
  const EngineBlobOps* ops;
};

// The constant argument of EngineOpenBlob after the reference's length (kMemoReferenceSize);
// its meaning is the engine's.
constexpr uint16_t kBlobOpenConstant = 12;
