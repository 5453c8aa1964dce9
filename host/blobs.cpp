// The engine's open-BLOB objects: one value of a table's memo file, reached through the memo
// file's operation table. Until it is edited the value is read from the memo file in the pieces
// its 16-bit counts allow; the first edit reads it whole into memory, and edits stay there until
// BlobCommit writes the whole value as a new one (StartValue and pieces of 32 KB). Freeing the
// old value is the driver's: the object never frees, shortens or copies values in the file.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "abi/engine_blob.h"
#include "abi/memo_ops.h"
#include "services.h"

namespace host {
namespace {

// The largest piece one ReadValueData brings, and the data of one WriteValueData.
constexpr uint32_t kPiece = 32768;

struct Blob {
  const EngineBlobOps* ops;
  MemoFile* memo;
  uint16_t headerSize;
  // The base: the value as the record held it at the open or after the last commit.
  uint8_t reference[kMemoReferenceSize];
  bool lengthKnown = false;
  uint32_t length = 0;
  // The value in memory, once it has been edited.
  bool loaded = false;
  std::vector<uint8_t> data;
  bool edited = false;  // since the open or the last commit
  // After a commit that wrote a value: the reference that value replaced, until a commit finds
  // the record holding the new one.
  bool unconfirmed = false;
  uint8_t replaced[kMemoReferenceSize];
};

Blob* Of(EngineBlob* b) { return reinterpret_cast<Blob*>(b); }

uint32_t BlockOf(const uint8_t* reference) {
  uint32_t block = 0;
  return ParseMemoReference(reference, &block) ? block : UINT32_MAX;
}

void CopyReference(uint8_t* to, const uint8_t* from) {
  if (from)
    std::memcpy(to, from, kMemoReferenceSize);
  else
    StoreMemoReference(to, 0);
}

Result GetSize(EngineBlob* object, uint32_t* size) {
  Blob* b = Of(object);
  *size = 0;
  if (b->loaded) {
    *size = static_cast<uint32_t>(b->data.size());
    return 0;
  }
  if (BlockOf(b->reference) == 0) return 0;
  if (!b->lengthKnown) {
    uint32_t length = 0;
    if (Result r = b->memo->ops->GetValueLength(b->memo, b->reference, &length)) return r;
    b->length = length;
    b->lengthKnown = true;
  }
  *size = b->length;
  return 0;
}

// Reads what the memo file holds of the base value, never at or past its end.
Result ReadStored(Blob* b, uint32_t offset, uint32_t wanted, uint8_t* out, uint32_t* count) {
  while (*count < wanted) {
    const auto piece = static_cast<uint16_t>(std::min(kPiece, wanted - *count));
    uint16_t got = 0;
    if (Result r = b->memo->ops->ReadValueData(b->memo, b->reference, offset + *count, piece, out + *count, &got))
      return r;
    *count += std::min<uint32_t>(got, piece);
    if (got < piece) return ErrBlobPartialRead;
  }
  return 0;
}

// Reaching the value's end answers ErrBlobPartialRead with the bytes that came.
Result Read(EngineBlob* object, uint32_t offset, uint32_t length, void* buffer, uint32_t* count) {
  Blob* b = Of(object);
  *count = 0;
  uint32_t size = 0;
  if (Result r = GetSize(object, &size)) return r;
  const uint32_t available = offset < size ? size - offset : 0;
  const uint32_t wanted = std::min(length, available);
  auto* out = static_cast<uint8_t*>(buffer);
  if (b->loaded) {
    if (wanted) std::memcpy(out, b->data.data() + offset, wanted);
    *count = wanted;
  } else if (Result r = ReadStored(b, offset, wanted, out, count)) {
    return r;
  }
  return wanted < length ? Result{ErrBlobPartialRead} : Result{0};
}

// Brings the value into memory, its first `keep` bytes at most.
Result Load(Blob* b, uint32_t keep) {
  if (b->loaded) return 0;
  uint32_t size = 0;
  if (Result r = GetSize(reinterpret_cast<EngineBlob*>(b), &size)) return r;
  size = std::min(size, keep);
  try {
    b->data.resize(size);
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
  uint32_t count = 0;
  Result r = ReadStored(b, 0, size, b->data.data(), &count);
  if (r == ErrBlobPartialRead) r = ErrMemoCorrupt;  // the value is shorter than its length
  if (r) {
    b->data.clear();
    return r;
  }
  b->loaded = true;
  return 0;
}

// A new length at most the present one. Emptying needs nothing from the memo file, so a value
// that cannot be read can still be replaced.
Result Truncate(EngineBlob* object, uint32_t length) {
  Blob* b = Of(object);
  if (length == 0 && !b->loaded) {
    b->data.clear();
    b->loaded = true;
    b->edited = true;
    return 0;
  }
  uint32_t size = 0;
  if (Result r = GetSize(object, &size)) return r;
  if (length > size) return ErrInvalidParameter;
  if (length == size) return 0;
  if (Result r = Load(b, length)) return r;
  b->data.resize(length);
  b->edited = true;
  return 0;
}

// Writing past the end makes the value longer; a gap is filled with NUL bytes.
Result Write(EngineBlob* object, uint32_t offset, uint32_t length, const void* buffer) {
  Blob* b = Of(object);
  if (length == 0) return 0;
  if (!buffer || uint64_t{offset} + length > UINT32_MAX) return ErrInvalidParameter;
  if (Result r = Load(b, UINT32_MAX)) return r;
  try {
    if (offset + length > b->data.size()) b->data.resize(offset + length);
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
  std::memcpy(b->data.data() + offset, buffer, length);
  b->edited = true;
  return 0;
}

// The whole value as a new one: StartValue writes the reference into the caller's field, then
// the pieces follow, the first with the memo file's room for its value header.
Result WriteValue(Blob* b, const uint8_t* oldReference, uint8_t* reference) {
  MemoFile* m = b->memo;
  const auto size = static_cast<uint32_t>(b->data.size());
  if (Result r = m->ops->StartValue(m, size, oldReference, reference)) return r;
  if (size == 0) return 0;
  std::vector<uint8_t> piece;
  try {
    piece.resize(b->headerSize + std::min(kPiece, size));
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
  for (uint32_t at = 0; at < size;) {
    const uint32_t count = std::min(kPiece, size - at);
    const uint32_t room = at == 0 ? b->headerSize : 0;
    std::memcpy(piece.data() + room, b->data.data() + at, count);
    at += count;
    if (Result r = m->ops->WriteValueData(m, piece.data(), count, at == size ? 1 : 0)) return r;
  }
  return 0;
}

// Nothing edited since the open or the last commit: changed 0, unless the last commit wrote a
// value that the record never came to hold (its write failed, so the record still holds the
// reference that value replaced); that value is handed out again rather than lost.
Result Commit(EngineBlob* object, const uint8_t* oldReference, uint8_t* reference, uint32_t, uint16_t* changed) {
  Blob* b = Of(object);
  *changed = 0;
  if (!reference) return ErrInvalidParameter;
  const uint32_t old = oldReference ? BlockOf(oldReference) : 0;
  if (!b->edited) {
    if (b->unconfirmed && old == BlockOf(b->replaced) && old != BlockOf(b->reference)) {
      std::memcpy(reference, b->reference, kMemoReferenceSize);
      *changed = 1;
      return 0;
    }
    b->unconfirmed = b->unconfirmed && old != BlockOf(b->reference);
    return 0;
  }
  if (Result r = WriteValue(b, oldReference, reference)) return r;
  CopyReference(b->replaced, oldReference);
  std::memcpy(b->reference, reference, kMemoReferenceSize);
  b->unconfirmed = true;
  b->edited = false;
  b->length = static_cast<uint32_t>(b->data.size());
  b->lengthKnown = true;
  *changed = 1;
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

// Every open mode reads and writes. The header size must be the memo file's own, since the
// memo file writes its value header into that much room.
Result EngineOpenBlob(void* database, void* memo, uint16_t headerSize, uint16_t blockSize, int16_t mode,
                      const char* reference, uint16_t referenceLength, uint16_t constant, void** blob) {
  (void)database, (void)blockSize, (void)mode, (void)constant;
  if (!blob) return ErrInvalidParameter;
  *blob = nullptr;
  if (!memo || referenceLength != kMemoReferenceSize) return ErrInvalidParameter;
  auto* m = static_cast<MemoFile*>(memo);
  uint16_t memoHeaderSize = 0;
  if (Result r = m->ops->GetMemoInfo(m, nullptr, &memoHeaderSize, nullptr)) return r;
  if (memoHeaderSize != headerSize) return ErrInvalidParameter;
  auto* b = new (std::nothrow) Blob{};
  if (!b) return ErrNoMemory;
  b->ops = &kBlobOps;
  b->memo = m;
  b->headerSize = headerSize;
  CopyReference(b->reference, reinterpret_cast<const uint8_t*>(reference));
  *blob = b;
  return 0;
}

}  // namespace host
