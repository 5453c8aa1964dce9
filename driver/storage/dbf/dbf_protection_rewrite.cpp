#include "storage/dbf/dbf_protection_rewrite.h"

#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "security/protection_data.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/dbf/dbf_header_image.h"
#include "storage/dbf/dbf_protection_companions.h"

namespace dbf {
namespace {

constexpr uint32_t kChunkBytes = 64 * 1024;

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

Result CreateTable(const char* path, void* handle) {
  return EngineFileCreateNew(path, static_cast<uint16_t*>(handle), 0);
}

// Copies every record, deciphered from the old key and enciphered with the new one, with the
// padding that the new length calls for (blanks), and its memo values into the new memo file.
Result WriteRecords(DbfFile* f, const Layout& l, uint16_t out, Companions* c) {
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
      if ((r = CopyRecordValues(f, c, from)) != 0) break;
      std::memcpy(to, from, l.dataLength);
      std::memset(to + l.dataLength, ' ', l.newLength - l.dataLength);
      if (l.newKey) cipher::Encipher(to, l.newLength, l.newKey);
    }
    if (r == 0 && WriteAt(out, RecordOffset(first, l.newLength, f->headerLength), next, n * l.newLength) != 0)
      r = ErrWriteFailed;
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
  if (Result r = Flush(f)) return r;
  EngineCacheDropFile(f->cacheKey);
  Layout l;
  Result r = BuildHeader(f, target, newKey, &l);
  Companions c{};
  if (r == 0) r = BeginCompanions(f, l.oldKey, l.newKey, &c);
  char temp[kMaxPath + 1];
  uint16_t out = 0;
  if (r == 0) r = CreateBeside(f->path, temp, CreateTable, &out);
  bool created = r == 0;
  if (r == 0 && WriteAt(out, 0, l.header, f->headerLength) != 0) r = ErrWriteFailed;
  if (r == 0) r = WriteRecords(f, l, out, &c);
  if (r == 0 && EngineFileCommit(out) != 0) r = ErrWriteFailed;
  if (Result finished = FinishCompanions(&c); r == 0) r = finished;
  if (l.header) {
    cipher::Wipe(l.header, f->headerLength);
    EngineFree(l.header);
  }
  if (created) EngineFileClose(out);
  // The table goes last: until it is exchanged, the companions can be put back.
  if (r == 0) r = ExchangeCompanions(&c);
  if (r == 0 && (r = EngineFileReplace(temp, f->path)) != 0) UndoCompanions(&c);
  if (r == 0) {
    // The object's handles hold the old files, now under the temporary names, and its state
    // describes them: nothing of it may reach the new files.
    EngineFileClose(f->fileHandle);
    f->fileHandle = 0;
    f->failed = 1;
    f->discardAtClose = 1;
  }
  EndCompanions(&c);
  if (created) EngineFileDelete(temp);
  return r ? Report(f, r) : Result{0};
}

}  // namespace dbf
