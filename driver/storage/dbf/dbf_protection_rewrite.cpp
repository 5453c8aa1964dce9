#include "storage/dbf/dbf_protection_rewrite.h"

#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "security/protection_data.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/dbf/dbf_header_image.h"

namespace dbf {
namespace {

constexpr uint32_t kChunkBytes = 64 * 1024;
constexpr int kNameAttempts = 16;
constexpr char kTempName[] = "__PRT000.TMP";

const uint8_t* Bytes(const uint16_t* key) { return reinterpret_cast<const uint8_t*>(key); }

// The new layout: the header image and the record lengths on both sides.
struct Layout {
  uint8_t* header = nullptr;  // headerLength bytes, already enciphered when the target is
  uint32_t oldLength = 0;
  uint32_t newLength = 0;
  uint32_t dataLength = 0;  // delete flag and fields: what both records carry
  const uint8_t* oldKey = nullptr;
  const uint8_t* newKey = nullptr;
};

// Reads the header as it stands on disk (deciphered) and makes the target's from it.
Result BuildHeader(DbfFile* f, const ProtectionRecord* target, const uint8_t* newKey, Layout* l) {
  const uint32_t length = f->headerLength;
  l->header = static_cast<uint8_t*>(EngineAlloc(length));
  if (!l->header) return ErrNoMemory;
  uint32_t done = 0;
  if (ReadAt(f->fileHandle, 0, l->header, length, &done) != 0 || done != length) return ErrReadFailed;
  uint8_t* h = l->header;
  if (f->enciphered) cipher::Decipher(h + kCipheredHeaderStart, CipheredHeaderLength(length), Bytes(f->tableKey));
  l->oldLength = f->recordLength;
  l->oldKey = f->enciphered ? Bytes(f->tableKey) : nullptr;
  const uint32_t padding = h[kCipherMark] ? uint32_t{kCipherMarkBase} - h[kCipherMark] : 0;
  l->dataLength = l->oldLength - padding;
  uint8_t* readMasks = nullptr;
  uint8_t* changeMasks = nullptr;
  if (target) {
    l->newLength = CipherPaddedLength(l->dataLength, &h[kCipherMark]);
    l->newKey = newKey;
    security::PutProtectionBytes(*target, h);
    readMasks = static_cast<uint8_t*>(EngineAllocZeroed(1, 2u * f->fieldCount));
    if (!readMasks) return ErrNoMemory;
    changeMasks = readMasks + f->fieldCount;
    security::MasksOf(*target, f->fieldCount, readMasks, changeMasks);
  } else {
    l->newLength = l->dataLength;
    h[kCipherMark] = 0;
    std::memset(h + kGroupName, 0, kProductionFlag - kGroupName);
  }
  if (l->newLength > kMaxRecordLength) {
    EngineFree(readMasks);
    return ErrRecordTooLong;
  }
  StoreLe16(h + kRecordLength, static_cast<uint16_t>(l->newLength));
  for (uint16_t i = 0; i < f->fieldCount; ++i) {
    uint8_t* d = h + kHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
    d[kFieldReadMask] = readMasks ? readMasks[i] : 0;
    d[kFieldChangeMask] = changeMasks ? changeMasks[i] : 0;
  }
  EngineFree(readMasks);
  if (target) EncipherHeader(h, length, newKey);
  return 0;
}

// A new file beside the table, under a name no file has.
Result CreateTemp(const DbfFile* f, char* path, uint16_t* handle) {
  const char* base = f->path;
  for (const char* p = f->path; *p; ++p)
    if (*p == '/') base = p + 1;
  const size_t dir = static_cast<size_t>(base - f->path);
  if (dir + sizeof kTempName > kMaxPath + 1) return ErrInvalidFileName;
  Result r = ErrFileAccess;
  for (int attempt = 0; attempt < kNameAttempts && r == ErrFileAccess; ++attempt) {
    std::memcpy(path, f->path, dir);
    std::memcpy(path + dir, kTempName, sizeof kTempName);
    if (Result named = EngineMakeTempName(path)) return named;
    r = EngineFileCreateNew(path, handle, 0);
  }
  return r;
}

// Copies every record, deciphered from the old key and enciphered with the new one, with the
// padding that the new length calls for (blanks).
Result WriteRecords(DbfFile* f, const Layout& l, uint16_t out) {
  const uint32_t count = HeaderCount(f);
  const uint32_t perChunk = kChunkBytes / l.oldLength ? kChunkBytes / l.oldLength : 1;
  auto* in = static_cast<uint8_t*>(EngineAlloc(perChunk * l.oldLength));
  auto* next = static_cast<uint8_t*>(EngineAlloc(perChunk * l.newLength));
  Result r = in && next ? Result{0} : Result{ErrNoMemory};
  for (uint32_t first = 1; r == 0 && first <= count; first += perChunk) {
    const uint32_t n = count - first + 1 < perChunk ? count - first + 1 : perChunk;
    uint32_t done = 0;
    const uint32_t want = n * l.oldLength;
    if (ReadAt(f->fileHandle, RecordOffset(first, l.oldLength, f->headerLength), in, want, &done) != 0 ||
        done != want) {
      r = ErrReadFailed;
      break;
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* from = in + static_cast<size_t>(i) * l.oldLength;
      uint8_t* to = next + static_cast<size_t>(i) * l.newLength;
      if (l.oldKey) cipher::Decipher(from, l.oldLength, l.oldKey);
      std::memcpy(to, from, l.dataLength);
      std::memset(to + l.dataLength, ' ', l.newLength - l.dataLength);
      if (l.newKey) cipher::Encipher(to, l.newLength, l.newKey);
    }
    if (WriteAt(out, RecordOffset(first, l.newLength, f->headerLength), next, n * l.newLength) != 0) r = ErrWriteFailed;
  }
  if (in) cipher::Wipe(in, perChunk * l.oldLength);
  if (next) cipher::Wipe(next, perChunk * l.newLength);
  EngineFree(in);
  EngineFree(next);
  if (r) return r;
  const uint8_t eof = kEofByte;
  return WriteAt(out, DataEnd(count, l.newLength, f->headerLength), &eof, 1);
}

}  // namespace

Result RewriteProtection(DbfFile* f, const ProtectionRecord* target, const uint8_t* newKey) {
  if (f->readOnly) return ErrReadOnlyTable;
  if (f->memo || f->blobFieldCount || f->hasProductionIndex) return ErrNotSupported;
  if (Result r = Flush(f)) return r;
  EngineCacheDropFile(f->cacheKey);
  Layout l;
  Result r = BuildHeader(f, target, newKey, &l);
  char temp[kMaxPath + 1];
  uint16_t out = 0;
  if (r == 0) r = CreateTemp(f, temp, &out);
  bool created = r == 0;
  if (r == 0 && WriteAt(out, 0, l.header, f->headerLength) != 0) r = ErrWriteFailed;
  if (r == 0) r = WriteRecords(f, l, out);
  if (r == 0 && EngineFileCommit(out) != 0) r = ErrWriteFailed;
  if (l.header) {
    cipher::Wipe(l.header, f->headerLength);
    EngineFree(l.header);
  }
  if (created) EngineFileClose(out);
  if (r == 0) r = EngineFileReplace(temp, f->path);
  if (r == 0) {
    // The object's handle holds the old file, now under the temporary name, and its state
    // describes it: nothing of it may reach the new file.
    EngineFileClose(f->fileHandle);
    f->fileHandle = 0;
    f->failed = 1;
    f->discardAtClose = 1;
  }
  if (created) EngineFileDelete(temp);
  return r ? Report(f, r) : Result{0};
}

}  // namespace dbf
