// The engine's open-BLOB objects: one value of a table's memo file, reached through the memo
// file's operation table. The value's length is asked once, and it is read in pieces the
// memo operations' 16-bit counts allow. Editing values is not offered, so a commit never has
// anything to write.
#include <algorithm>
#include <cstring>
#include <new>

#include "abi/engine_blob.h"
#include "services.h"
#include "abi/memo_ops.h"

namespace host {
namespace {

// The largest piece one ReadValueData brings.
constexpr uint32_t kPiece = 32768;

struct Blob {
  const EngineBlobOps* ops;
  MemoFile* memo;
  bool hasValue;  // false: the record named no value
  bool lengthKnown;
  uint32_t length;
  uint8_t reference[kMemoReferenceSize];
};

Blob* Of(EngineBlob* b) { return reinterpret_cast<Blob*>(b); }

Result GetSize(EngineBlob* object, uint32_t* size) {
  Blob* b = Of(object);
  *size = 0;
  if (!b->hasValue) return 0;
  if (!b->lengthKnown) {
    uint32_t length = 0;
    if (Result r = b->memo->ops->GetValueLength(b->memo, b->reference, &length)) return r;
    b->length = length;
    b->lengthKnown = true;
  }
  *size = b->length;
  return 0;
}

// Never asks the memo file at or past the value's end: reaching it answers ErrBlobPartialRead
// with the bytes that came.
Result Read(EngineBlob* object, uint32_t offset, uint32_t length, void* buffer, uint32_t* count) {
  Blob* b = Of(object);
  *count = 0;
  uint32_t size = 0;
  if (Result r = GetSize(object, &size)) return r;
  const uint32_t available = offset < size ? size - offset : 0;
  const uint32_t wanted = std::min(length, available);
  auto* out = static_cast<uint8_t*>(buffer);
  while (*count < wanted) {
    const auto piece = static_cast<uint16_t>(std::min(kPiece, wanted - *count));
    uint16_t got = 0;
    if (Result r = b->memo->ops->ReadValueData(b->memo, b->reference, offset + *count, piece, out + *count, &got))
      return r;
    *count += std::min<uint32_t>(got, piece);
    if (got < piece) return ErrBlobPartialRead;
  }
  return wanted < length ? Result{ErrBlobPartialRead} : Result{0};
}

Result Truncate(EngineBlob*, uint32_t) { return ErrNotSupported; }
Result Write(EngineBlob*, uint32_t, uint32_t, const void*) { return ErrNotSupported; }

// Nothing can have changed since the open.
Result Commit(EngineBlob*, const uint8_t*, uint8_t*, uint32_t, uint16_t* changed) {
  *changed = 0;
  return 0;
}

// The memo file stays open: it belongs to the table.
Result Close(EngineBlob* object) {
  delete Of(object);
  return 0;
}

const EngineBlobOps kBlobOps = {
    .BlobGetSize = GetSize,
    .BlobRead = Read,
    .BlobTruncate = Truncate,
    .BlobWrite = Write,
    .BlobCommit = Commit,
    .BlobClose = Close,
};

}  // namespace

Result EngineOpenBlob(void* database, void* memo, uint16_t headerSize, uint16_t blockSize,
                      int16_t mode, const char* reference, uint16_t referenceLength,
                      uint16_t constant, void** blob) {
  (void)database, (void)headerSize, (void)blockSize, (void)mode, (void)constant;
  if (!blob) return ErrInvalidParameter;
  *blob = nullptr;
  if (!memo || referenceLength != kMemoReferenceSize) return ErrInvalidParameter;
  auto* b = new (std::nothrow) Blob{};
  if (!b) return ErrNoMemory;
  b->ops = &kBlobOps;
  b->memo = static_cast<MemoFile*>(memo);
  b->hasValue = reference != nullptr;
  if (reference) std::memcpy(b->reference, reference, kMemoReferenceSize);
  *blob = b;
  return 0;
}

}  // namespace host
