// The FPT memo form: opening it, reading its values, writing its header back at flush and
// close, and its operation table. All numbers in the file are big-endian.
#include "engine/binding.h"
#include "frame/byte_order.h"
#include "storage/memo/memo_internal.h"

namespace {

using memo::Report;

using memo::kValueHeaderSize;
constexpr uint32_t kHeaderSize = 8;

uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

template <typename... A>
Result NotBuilt(MemoFile*, A...) {
  return ErrNotSupported;
}

// The value header: type 1 or 2, then the data length, which must fit in what the file holds
// after the header.
Result ReadValueHeader(const FptMemo* d, const uint8_t* reference, uint64_t* dataStart, uint32_t* dataLength,
                       uint32_t* fileLength) {
  uint32_t block = 0;
  if (!ParseMemoReference(reference, &block)) return ErrMemoCorrupt;
  uint64_t start = 0;
  if (Result r = memo::LocateValue(d->fileHandle, block, d->blockSize, &start, fileLength)) return r;
  if (start + kValueHeaderSize > *fileLength) return ErrMemoCorrupt;
  uint8_t header[kValueHeaderSize];
  if (Result r = memo::ReadAt(d->fileHandle, static_cast<uint32_t>(start), header, sizeof header)) return r;
  const uint32_t type = LoadBe32(header);
  const uint32_t length = LoadBe32(header + 4);
  if ((type != 1 && type != 2) || length > *fileLength - (start + kValueHeaderSize)) return ErrMemoCorrupt;
  *dataStart = start + kValueHeaderSize;
  *dataLength = length;
  return 0;
}

Result ReadValueData(MemoFile* m, const uint8_t* reference, uint32_t offset, uint16_t count, uint8_t* buffer,
                     uint16_t* bytesRead) {
  auto* d = reinterpret_cast<FptMemo*>(m);
  *bytesRead = 0;
  uint64_t dataStart = 0;
  uint32_t dataLength = 0, fileLength = 0, done = 0;
  Result r = ReadValueHeader(d, reference, &dataStart, &dataLength, &fileLength);
  if (r == 0) r = memo::ReadUpTo(d->fileHandle, fileLength, dataStart + offset, buffer, count, &done);
  if (r == 0 && done == 0) r = ErrMemoCorrupt;
  if (r) return Report(d->path, r);
  *bytesRead = static_cast<uint16_t>(done);
  return 0;
}

Result GetValueLength(MemoFile* m, const uint8_t* reference, uint32_t* length) {
  auto* d = reinterpret_cast<FptMemo*>(m);
  *length = 0;
  uint64_t dataStart = 0;
  uint32_t fileLength = 0;
  if (Result r = ReadValueHeader(d, reference, &dataStart, length, &fileLength)) return Report(d->path, r);
  return 0;
}

// Abandoned blocks are never reused.
Result FreeValue(MemoFile*, const uint8_t*) { return 0; }

// The cached next free block and the block size go back to a file that is not shared.
Result WriteHeader(const FptMemo* d) {
  if (d->shared || d->readOnly) return 0;
  uint8_t header[kHeaderSize] = {};
  StoreBe32(header, d->nextFree);
  header[6] = static_cast<uint8_t>(d->blockSize >> 8);
  header[7] = static_cast<uint8_t>(d->blockSize);
  return memo::WriteAt(d->fileHandle, 0, header, sizeof header);
}

Result Flush(MemoFile* m) {
  auto* d = reinterpret_cast<FptMemo*>(m);
  if (Result r = WriteHeader(d)) return Report(d->path, r);
  return 0;
}

// A failed write of the cached state is not reported at close.
Result Close(MemoFile* m) {
  auto* d = reinterpret_cast<FptMemo*>(m);
  WriteHeader(d);
  Result r = EngineFileClose(d->fileHandle);
  EngineFree(d);
  return r;
}

Result Info(MemoFile* m, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize) {
  auto* d = reinterpret_cast<FptMemo*>(m);
  if (kind) *kind = kMemoKindFpt;
  if (headerSize) *headerSize = kValueHeaderSize;
  if (blockSize) *blockSize = d->blockSize;
  return 0;
}

// The form has no rename: it is never the target of a rebuild.
const MemoFileOps kFptOps = {
    .StartValue = memo::FptStartValue,
    .WriteValueData = memo::FptWriteValueData,
    .ReadValueData = ReadValueData,
    .GetValueLength = GetValueLength,
    .FreeValue = FreeValue,
    .CloseMemo = Close,
    .ZapMemo = memo::FptZap,
    .TruncateValue = memo::FptTruncateValue,
    .FlushMemo = Flush,
    .GetMemoInfo = Info,
    .CopyMemoFrom = memo::FptCopyFrom,
    .RenameMemo = NotBuilt,
};

}  // namespace

Result OpenFptMemo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out) {
  *out = nullptr;
  auto* d = static_cast<FptMemo*>(EngineAllocZeroed(1, sizeof(FptMemo)));
  if (!d) return Report(path, ErrNoMemory);
  d->ops = &kFptOps;
  if (!memo::CopyPath(d->path, path)) {
    EngineFree(d);
    return Report(path, ErrInvalidFileName);
  }
  uint16_t openMode = 0;
  if (Result r = memo::OpenFile(path, readOnly, shareMode, &d->fileHandle, &openMode)) {
    EngineFree(d);
    return Report(path, r);
  }
  d->shared = shared ? 1 : 0;
  d->readOnly = readOnly == 1 ? 1 : 0;
  uint8_t header[kHeaderSize];
  Result r = memo::ReadAt(d->fileHandle, 0, header, sizeof header);
  if (r == 0) {
    d->nextFree = LoadBe32(header);
    d->blockSize = LoadBe16(header + 6);
    // Blocks of no size would put every value at the header.
    if (d->blockSize == 0) r = ErrMemoVersion;
  }
  if (r) {
    EngineFileClose(d->fileHandle);
    EngineFree(d);
    return Report(path, r);
  }
  *out = reinterpret_cast<MemoFile*>(d);
  return 0;
}
