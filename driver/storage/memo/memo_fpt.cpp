// The FPT memo form: opening it, reading its values, writing its header back at flush and
// close, and its operation table. All numbers in the file are big-endian.
#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/not_offered.h"
#include "storage/memo/memo_internal.h"

namespace {

using memo::Report;

using memo::kFptBlockSizeAt;
using memo::kFptHeaderSize;
using memo::kFptValueLengthAt;
using memo::kFptValueTypeText;
using memo::kValueHeaderSize;
constexpr uint32_t kValueTypeOther = 2;  // the other type a value may have

// The value header: one of the two types, then the data length, which must fit in what the
// file holds after the header.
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
  const uint32_t length = LoadBe32(header + kFptValueLengthAt);
  if ((type != kFptValueTypeText && type != kValueTypeOther) || length > *fileLength - (start + kValueHeaderSize))
    return ErrMemoCorrupt;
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
  return memo::WriteFptHeader(d, d->nextFree);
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
    .CloseMemo = memo::CloseWritingCachedState<FptMemo, WriteHeader>,
    .ZapMemo = memo::FptZap,
    .TruncateValue = memo::FptTruncateValue,
    .FlushMemo = memo::FlushCachedState<FptMemo, WriteHeader>,
    .GetMemoInfo = Info,
    .CopyMemoFrom = memo::FptCopyFrom,
    .RenameMemo = NotOffered,
};

}  // namespace

bool memo::FptGeometry(MemoFile* m, uint16_t* blockSize, uint32_t* blocks) {
  if (m->ops != &kFptOps) return false;
  auto* d = reinterpret_cast<FptMemo*>(m);
  *blockSize = d->blockSize;
  return FileBlocks(d->fileHandle, d->blockSize, blocks) == 0;
}

Result OpenFptMemo(const char* path, uint16_t readOnly, uint16_t shareMode, uint16_t shared, MemoFile** out) {
  *out = nullptr;
  memo::PendingMemo<FptMemo> d;
  if (Result r = d.Begin(path, readOnly, shareMode, shared)) return Report(path, r);
  d->ops = &kFptOps;
  uint8_t header[kFptHeaderSize];
  if (Result r = memo::ReadAt(d->fileHandle, 0, header, sizeof header)) return Report(path, r);
  d->nextFree = LoadBe32(header);
  d->blockSize = LoadBe16(header + kFptBlockSizeAt);
  // Blocks of no size would put every value at the header.
  if (d->blockSize == 0) return Report(path, ErrMemoVersion);
  *out = d.Keep();
  return 0;
}
