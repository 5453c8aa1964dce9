// A new NDX file: the 244-byte header (the rest of page 0 zero) and an empty root leaf at page 1,
// both enciphered for a protected table.
#include <cstring>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "frame/object_registry.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"
#include "storage/index/tag_key.h"

namespace {

// Run before anything touches the disk. An expression may have 219 characters at most, so that the
// zeroed 220-byte field still ends in a NUL; every type but C takes 8-byte keys here.
bool DefinitionFits(const NewTagDefinition& d) {
  if (!d.keyExpression || std::strlen(d.keyExpression) >= ndx::kKeyExpressionSize) return false;
  switch (d.keyTypeLetter) {
    case 'C': return d.keyLength >= 1 && d.keyLength <= kMaxKeyLength;
    case 'N':
    case 'F':
    case 'D': return d.keyLength == 8;
    default: return false;
  }
}

}  // namespace

Result CreateNdxFile(const char* path, const NewTagDefinition& tag, uint8_t languageId, const uint16_t* tableKey) {
  if (!DefinitionFits(tag)) return ErrHeaderCorrupt;
  char key[kMaxPath + 1];
  if (!path || !IndexPathKey(path, key)) return ErrInvalidFileName;
  // Refuses a path whose index is open, or parked in the engine's cache, before a file is created
  // under it.
  if (XBFINDOBJ(key, kRegistryIndexFile) || EngineCacheFindParked(key, kCacheClassIndex)) return ErrIndexAlreadyOpen;
  uint8_t bytes[ndx::kNewFileSize] = {};
  const bool numeric = tag.keyTypeLetter != 'C';
  // A 10-byte key gives (10 + 8 + 3) / 4 * 4 = 20 bytes an entry, and so 508 / 20 = 25 keys a
  // node.
  const uint16_t entrySize = ndx::EntrySizeFor(tag.keyLength);
  StoreLe32(bytes + ndx::kRootPage, 1);
  StoreLe32(bytes + ndx::kPageCount, 2);
  // F is stored as N, so the file does not keep the two apart.
  bytes[ndx::kKeyType] = static_cast<uint8_t>(tag.keyTypeLetter == 'F' ? 'N' : tag.keyTypeLetter);
  bytes[ndx::kLanguageId] = languageId;
  StoreLe16(bytes + ndx::kKeyLength, tag.keyLength);
  StoreLe16(bytes + ndx::kMaxKeys, ndx::MaxKeysFor(entrySize));
  StoreLe16(bytes + ndx::kNumericFlag, numeric ? 1 : 0);
  StoreLe16(bytes + ndx::kEntrySizeField, entrySize);
  bytes[ndx::kUnique] = tag.unique ? 1 : 0;
  std::memcpy(bytes + ndx::kKeyExpression, tag.keyExpression, std::strlen(tag.keyExpression));
  // A protected table's index: the header's expression part and the whole root page enciphered.
  if (tableKey && !cipher::IsZeroKey(reinterpret_cast<const uint8_t*>(tableKey))) {
    const auto* key = reinterpret_cast<const uint8_t*>(tableKey);
    // The flag lies ahead of the enciphered part and stays plain, because readers test it before
    // they decipher.
    bytes[ndx::kEnciphered] = 1;
    cipher::Encipher(bytes + ndx::kKeyExpression, mdx::kTagCipheredSize, key);
    cipher::Encipher(bytes + ndx::kPageSize, ndx::kPageSize, key);
  }
  uint16_t handle = 0;
  // A failed create returns ahead of the delete below, which therefore removes only a file made by
  // this call.
  if (Result r = EngineFileCreateNew(path, &handle, 0)) return r;
  uint32_t at = 0, done = 0;
  Result r = EngineFileSeek(handle, 0, 0, &at);
  // A short write is a failure even when the call reports success.
  if (r == 0 && (EngineFileWriteCount(handle, bytes, sizeof bytes, &done) != 0 || done != sizeof bytes))
    r = ErrWriteFailed;
  EngineFileClose(handle);
  if (r) {
    EngineFileDelete(path);
    return ErrWriteFailed;
  }
  return 0;
}
