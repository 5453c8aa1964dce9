// A table's protection through its DbfFile: the protection record it reports, the levels and
// masks rewritten in an enciphered header, the tag flags of an enciphered table, and the
// choice between rewriting the header in place and rewriting the whole file.
#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "security/protection_data.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/dbf/dbf_protection_rewrite.h"

namespace dbf {
namespace {

const uint8_t* Bytes(const uint16_t* key) { return reinterpret_cast<const uint8_t*>(key); }

bool HasGroup(const ProtectionRecord& p) { return strnlen(p.groupName, sizeof p.groupName) != 0; }

}  // namespace

Result RewriteEncipheredHeader(DbfFile* f) {
  if (f->readOnly) return ErrReadOnlyTable;
  if (Result r = Flush(f)) return r;
  const uint32_t length = f->headerLength;
  auto* image = static_cast<uint8_t*>(EngineAlloc(length));
  if (!image) return ErrNoMemory;
  uint32_t done = 0;
  Result r = ReadAt(f->fileHandle, 0, image, length, &done) != 0 || done != length ? Result{ErrReadFailed} : Result{0};
  if (r == 0) {
    cipher::Decipher(image + kCipheredHeaderStart, CipheredHeaderLength(length), Bytes(f->tableKey));
    std::memcpy(image + kCipheredHeaderStart, f->header + kCipheredHeaderStart, kHeaderSize - kCipheredHeaderStart);
    for (uint16_t i = 0; i < f->fieldCount; ++i) {
      uint8_t* d = image + kHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
      d[kFieldReadMask] = f->readMasks[i];
      d[kFieldChangeMask] = f->changeMasks[i];
      d[kFieldTagFlag] = f->tagFlags[i] ? 1 : 0;
    }
    EncipherHeader(image, length, Bytes(f->tableKey));
    if (WriteAt(f->fileHandle, kCipheredHeaderStart, image + kCipheredHeaderStart, length - kCipheredHeaderStart))
      r = ErrWriteFailed;
  }
  cipher::Wipe(image, length);
  EngineFree(image);
  // Cached blocks of the header hold its old bytes.
  EngineCacheDropFile(f->cacheKey);
  if (r) return Report(f, r);
  f->headerDirty = 0;
  return 0;
}

Result EncipheredWriteTagFlags(DbfFile* f, uint16_t updateLanguageId) {
  if (f->readOnly) return ErrReadOnlyTable;
  UpdateHeaderFlags(f, updateLanguageId);
  return RewriteEncipheredHeader(f);
}

Result GetProtection(DbfFile* f, ProtectionRecord* rights, uint16_t* tableKey) {
  if (!rights) return ErrInvalidParameter;
  security::ProtectionOf(f->header, f->readMasks, f->changeMasks, f->fieldCount, rights);
  if (tableKey) std::memcpy(tableKey, f->tableKey, sizeof f->tableKey);
  return 0;
}

Result SetProtection(DbfFile* f, ProtectionRecord* rights) {
  if (!rights) return ErrInvalidParameter;
  if (f->readOnly) return ErrReadOnlyTable;
  if (!HasGroup(*rights)) return f->enciphered ? RewriteProtection(f, nullptr, nullptr) : Result{0};
  if (Result r = security::CheckProtection(rights, f->fieldCount)) return r;
  const uint16_t* key = cipher::IsZeroKey(Bytes(f->protectionKey)) ? f->tableKey : f->protectionKey;
  if (cipher::IsZeroKey(Bytes(key))) return ErrBadPassword;
  if (!f->enciphered || std::memcmp(key, f->tableKey, sizeof f->tableKey) != 0)
    return RewriteProtection(f, rights, Bytes(key));
  // The same key: the levels and the masks change, the group stays as the table was made.
  uint8_t levels[kHeaderSize];
  security::PutProtectionBytes(*rights, levels);
  std::memcpy(f->header + kRightLevels, levels + kRightLevels, 4);
  security::MasksOf(*rights, f->fieldCount, f->readMasks, f->changeMasks);
  return RewriteEncipheredHeader(f);
}

}  // namespace dbf
