// Opening a DbfFile (sharing the object already open or parked for the path), closing it
// (parking it with the engine) and destroying it.
#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "fields/field_convert.h"
#include "frame/driver_globals.h"
#include "frame/file_path.h"
#include "frame/object_registry.h"
#include "frame/parked_file.h"
#include "security/table_login.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/dbf/dbf_header_check.h"
#include "storage/dbf/dbf_header_cipher.h"
#include "storage/dbf/dbf_memo_link.h"
#include "storage/lock/lock_manager.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

Result MapOpenFailure(Result r) {
  switch (r) {
    case ErrCannotOpen: return ErrTableNotFound;
    case ErrNoWriteAccess: return ErrFileAccess;
    case ErrFileLocked: return ErrInUse;
    default: return r;
  }
}

// Language-driver services of the header check, through the engine.
Result LdOpenById(void*, uint8_t id, uint32_t* ld) { return EngineLdOpenById(id, ld); }
void LdClose(void*, uint32_t ld) { EngineLdClose(&ld); }
void LdUpperName(void*, uint32_t ld, char* name) { EngineLdUpperName(ld, name); }

// "ascii" is the name the default driver gives itself when configured so.
bool IsDefaultDriverName(uint32_t ld) {
  if (!ld) return true;
  char name[64] = {};
  if (EngineLdGetName(ld, name) != 0) return false;
  return std::strcmp(name, "VL437US0") == 0 || std::strcmp(name, "ascii") == 0;
}

// Units 1 of a field's engine view: the width for text, floats, lock stamps and raw bytes; a
// 16-bit integer, a boolean, a date and a BLOB are one value.
uint16_t LogicalUnits1(const DbfField& d) {
  switch (d.logicalType) {
    case LogText:
    case LogFloat:
    case LogBytes:
    case LogLockInfo: return d.width;
    default: return 1;
  }
}

// The engine's view of the fields: physical and logical descriptors, the tag flags.
Result BuildDescriptors(DbfFile* f, const DbfField* fields) {
  size_t n = f->fieldCount;
  f->nativeDescs = static_cast<FieldDesc*>(EngineAllocZeroed(1, static_cast<uint32_t>(n * sizeof(FieldDesc))));
  f->logicalDescs = static_cast<FieldDesc*>(EngineAllocZeroed(1, static_cast<uint32_t>(n * sizeof(FieldDesc))));
  f->tagFlags = static_cast<uint16_t*>(EngineAllocZeroed(1, static_cast<uint32_t>(n * sizeof(uint16_t))));
  f->fieldFunctions =
      static_cast<FieldFunctions*>(EngineAllocZeroed(1, static_cast<uint32_t>(n * sizeof(FieldFunctions))));
  if (!f->nativeDescs || !f->logicalDescs || !f->tagFlags || !f->fieldFunctions) return ErrNoMemory;
  uint16_t logicalOffset = 0;
  for (size_t i = 0; i < n; ++i) {
    const DbfField& d = fields[i];
    FieldDesc& p = f->nativeDescs[i];
    FieldDesc& l = f->logicalDescs[i];
    p.number = l.number = static_cast<uint16_t>(i + 1);
    std::memcpy(p.name, d.name, sizeof d.name);
    std::memcpy(l.name, d.name, sizeof d.name);
    p.type = d.nativeType;
    p.units1 = d.width;
    l.units1 = LogicalUnits1(d);
    p.units2 = l.units2 = (d.nativeType == PhysNumeric || d.nativeType == PhysFloat) ? d.decimals : 0;
    p.offset = d.offset;
    p.length = d.width;
    l.type = d.logicalType;
    l.subtype = d.logicalSubtype;
    l.offset = logicalOffset;
    l.length = d.logicalSize;
    logicalOffset = static_cast<uint16_t>(logicalOffset + d.logicalSize);
    f->tagFlags[i] = d.tagFlag;
    if (Result r = FieldFunctionsFor(p, &f->fieldFunctions[i])) return r;
  }
  return 0;
}

// The read and change masks of an enciphered table's fields.
Result KeepMasks(DbfFile* f, const DbfField* fields) {
  f->readMasks = static_cast<uint8_t*>(EngineAllocZeroed(1, f->fieldCount));
  f->changeMasks = static_cast<uint8_t*>(EngineAllocZeroed(1, f->fieldCount));
  if (!f->readMasks || !f->changeMasks) return ErrNoMemory;
  for (uint16_t i = 0; i < f->fieldCount; ++i) {
    f->readMasks[i] = fields[i].readMask;
    f->changeMasks[i] = fields[i].changeMask;
  }
  return 0;
}

// Releases what a failed open built, in reverse.
void Abandon(DbfFile* f, TableLock* lock, bool registeredWithCache) {
  if (registeredWithCache) EngineCacheFlushFile(f->cacheKey);
  ReleaseHolder(lock);
  if (f->fileHandle) EngineFileClose(f->fileHandle);
  if (f->memo) f->memo->ops->CloseMemo(f->memo);
  EngineFree(f->nativeDescs);
  EngineFree(f->logicalDescs);
  EngineFree(f->tagFlags);
  EngineFree(f->fieldFunctions);
  EngineFree(f->recordBuffer);
  EngineFree(f->readBuffer);
  EngineFree(f->readMasks);
  EngineFree(f->changeMasks);
  if (f->ownsLanguageDriver) EngineLdClose(&f->languageDriver);
  cipher::Wipe(f->tableKey, sizeof f->tableKey);
  EngineFree(f);
}

// Opens the file: read-write first; read-only when it cannot be written and read-only access
// was asked for.
Result OpenFileHandle(DbfFile* f, uint16_t readOnlyRequest) {
  Result r = OpenHandle(f->path, f->shareMode, false, &f->fileHandle);
  bool cannotWrite = r == ErrNoWriteAccess;
  if (r == 0) {
    uint16_t readOnly = 0;
    if (EngineFileIsReadOnly(f->fileHandle, &readOnly) == 0 && readOnly) {
      EngineFileClose(f->fileHandle);
      f->fileHandle = 0;
      cannotWrite = true;
    }
  }
  if (cannotWrite) {
    if (readOnlyRequest != kOpenReadOnly) return ErrReadOnlyTable;
    r = OpenHandle(f->path, f->shareMode, true, &f->fileHandle);
    if (r == 0) f->readOnly = 1;
  }
  if (r) {
    f->fileHandle = 0;
    return Report(f, MapOpenFailure(r));
  }
  return 0;
}

// The key of an enciphered table: the one the opener gave, else the login's.
Result OpenerKey(const char* path, const uint16_t* given, uint8_t key[cipher::kKeySize]) {
  if (given && !cipher::IsZeroKey(reinterpret_cast<const uint8_t*>(given))) {
    std::memcpy(key, given, cipher::kKeySize);
    return 0;
  }
  return ProtectedTableLogin(path, key);
}

// An enciphered object opened again must be opened with its own key: the object carries no
// proof that this opener holds it.
Result CheckOpenerKey(const DbfFile* f, const uint16_t* given) {
  if (!f->enciphered) return 0;
  uint8_t key[cipher::kKeySize];
  if (Result r = OpenerKey(f->path, given, key)) return r;
  bool same = std::memcmp(key, f->tableKey, sizeof key) == 0;
  cipher::Wipe(key, sizeof key);
  return same ? Result{0} : Result{ErrBadPassword};
}

// The deciphered header of an enciphered table, with the key that opened it kept; bytes 16..31
// of the header image are the deciphered ones.
Result DecipherImage(DbfFile* f, const uint16_t* given, uint8_t* image, HeaderStart* start) {
  uint8_t key[cipher::kKeySize];
  Result r = OpenerKey(f->path, given, key);
  if (r == 0) r = DecipherHeader(image, start->headerLength, key, start);
  if (r == 0) {
    std::memcpy(f->tableKey, key, sizeof key);
    std::memcpy(f->header + kCipheredHeaderStart, image + kCipheredHeaderStart, kHeaderSize - kCipheredHeaderStart);
    f->enciphered = 1;
  }
  cipher::Wipe(key, sizeof key);
  return r;
}

// Reads and checks the header, decodes the fields; the header image and the geometry are set.
Result ReadHeader(DbfFile* f, uint16_t readOnlyRequest, const uint16_t* tableKey, HeaderStart* start,
                  HeaderCheck* check, DbfField** fields) {
  uint32_t done = 0;
  if (ReadAt(f->fileHandle, 0, f->header, kHeaderSize, &done) != 0 || done != kHeaderSize) return ErrReadFailed;
  if (Result r = CheckHeaderStart(f->header, readOnlyRequest == kOpenReadOnly || f->readOnly, start)) return r;
  if (start->readOnly) f->readOnly = 1;
  auto* image = static_cast<uint8_t*>(EngineAlloc(start->headerLength));
  if (!image) return ErrNoMemory;
  Result r = ReadAt(f->fileHandle, 0, image, start->headerLength, &done) != 0 || done != start->headerLength
                 ? Result{ErrReadFailed}
                 : Result{0};
  if (r == 0 && start->cipherMark) r = DecipherImage(f, tableKey, image, start);
  uint16_t count = r ? 0 : CountDescriptors(image, start->headerLength);
  if (r == 0) {
    *fields =
        static_cast<DbfField*>(EngineAllocZeroed(1, static_cast<uint32_t>((count ? count : 1) * sizeof(DbfField))));
    if (!*fields) r = ErrNoMemory;
  }
  if (r == 0) {
    LanguageServices ld{nullptr, LdOpenById, LdClose, LdUpperName};
    r = CheckHeaderRest(*start, image, count, f->temporary != 0, ld, *fields, check);
  }
  EngineFree(image);
  if (r) return r;
  f->fieldCount = count;
  f->headerLength = start->headerLength;
  f->recordLength = start->recordLength;
  f->recordCount = start->recordCount;
  return 0;
}

// A parked object has neither its file handle nor its memo object.
void DestroyObject(DbfFile* f) {
  EngineCacheFlushFile(f->cacheKey);
  if (f->fileHandle) EngineFileClose(f->fileHandle);
  ForgetFile(&f->parked);
  if (f->memo) {
    f->memo->ops->CloseMemo(f->memo);
    if (f->temporary) EngineFileDelete(f->memoPath);
  }
  EngineFree(f->nativeDescs);
  EngineFree(f->logicalDescs);
  EngineFree(f->fieldFunctions);
  EngineFree(f->tagFlags);
  EngineFree(f->recordBuffer);
  EngineFree(f->readBuffer);
  EngineFree(f->readMasks);
  EngineFree(f->changeMasks);
  if (f->temporary) EngineFileDelete(f->path);
  if (f->ownsLanguageDriver) EngineLdClose(&f->languageDriver);
  cipher::Wipe(f->tableKey, sizeof f->tableKey);
  cipher::Wipe(f->protectionKey, sizeof f->protectionKey);
  EngineFree(f);
}

// A parked object holds no file: its handle was closed, so that other programs may open the
// table exclusively, and its memo object was closed with it.
bool Park(DbfFile* f) {
  if (!RememberFile(f->fileHandle, f->headerLength, &f->parked)) return false;
  if (f->memo) {
    f->memo->ops->CloseMemo(f->memo);
    f->memo = nullptr;
  }
  EngineFileClose(f->fileHandle);
  f->fileHandle = 0;
  return EngineCachePark(f->path, kCacheClassDbf, f, DestroyDbfFile) == 0;
}

// A parked object comes back only for the file it left, unchanged, and in the share mode it
// was parked in (an exclusive open must not end up with a file others may write). Anything
// else destroys it and opens the file afresh (kOpenAfresh) through the checks of a new
// object, which also reports a file that is gone, held by another program or damaged.
constexpr Result kOpenAfresh = 0xFFFF;

// The table file opened again in the object's share mode, which takes its share lock back: the
// same file, unchanged since it was parked (and, for an object that kept its blocks, parked
// long enough after its last change to tell). Then the memo file, opened anew.
Result ReopenParkedFiles(DbfFile* f) {
  uint16_t handle = 0;
  bool same = OpenHandle(f->path, f->shareMode, false, &handle) == 0;
  if (same) {
    f->fileHandle = handle;
    same = IsSameFile(handle, f->parked, UsesCacheOnly(f));
  }
  ForgetFile(&f->parked);
  if (!same || ReopenTableMemo(f) != 0) return kOpenAfresh;
  return 0;
}

// Another program may have changed a file it shares while the object was open: its count is
// read again and its cached blocks forgotten.
// The key is checked once the file is known to be the one parked: a file changed meanwhile is
// opened afresh with its own checks.
Result TakeBackParked(DbfFile* f, uint16_t shareMode, uint16_t readOnlyRequest, const uint16_t* tableKey,
                      TableLock** tableLock) {
  Result r = 0;
  if (f->shareMode != (shareMode == kShareExclusive ? kShareExclusive : kShareShared)) r = kOpenAfresh;
  if (r == 0) r = ReopenParkedFiles(f);
  if (r == 0) r = CheckOpenerKey(f, tableKey);
  if (r == 0 && !UsesCacheOnly(f)) {
    uint32_t count = 0;
    r = RefreshRecordCount(f, &count);
    if (r == 0) r = EngineCacheDropFile(f->cacheKey);
  }
  if (r == 0) r = OpenHolder(f, f->shareMode, readOnlyRequest, tableLock);
  if (r == 0) {
    r = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryDbfFile);
    if (r) {
      ReleaseHolder(*tableLock);
      *tableLock = nullptr;
    }
  }
  if (r) {
    DestroyObject(f);
    return r;
  }
  f->useCount = 1;
  return 0;
}

// Another open of an object that is open already: one more holder and one more user. The
// share mode asked for does not change the object.
Result ShareOpenObject(DbfFile* f, uint16_t readOnlyRequest, uint16_t shareMode, const uint16_t* tableKey,
                       TableLock** tableLock) {
  if (f->readOnly && readOnlyRequest != kOpenReadOnly) return ErrReadOnlyTable;
  if (Result r = CheckOpenerKey(f, tableKey)) return r;
  if (Result r = OpenHolder(f, shareMode, readOnlyRequest, tableLock)) return r;
  ++f->useCount;
  return 0;
}

// What the header check found: level, production index, lock field, BLOB fields, the logical
// record size and the language driver (the table's own when its header names one).
void TakeHeaderCheck(DbfFile* f, const HeaderCheck& check) {
  f->level = check.table.level;
  f->hasProductionIndex = check.hasProductionIndex ? 1 : 0;
  f->lockFieldNo = check.table.lockFieldNo;
  f->hasLockField = check.table.lockFieldNo ? 1 : 0;
  f->blobFieldCount = check.table.blobFieldCount;
  f->logicalRecordSize = check.table.logicalRecordSize;
  if (check.languageDriver) {
    f->languageDriver = check.languageDriver;
    f->ownsLanguageDriver = 1;
  } else {
    f->languageDriver = g_driver.langDriver;
  }
  f->defaultLanguageDriver = IsDefaultDriverName(f->languageDriver) ? 1 : 0;
}

// The block layout of the records, a file the cache owns cut back to what its header says, the
// records the file holds, the record buffers and the registration with the block cache
// (*cached once it holds the file).
Result PrepareRecordAccess(DbfFile* f, bool* cached) {
  Result r = 0;
  uint32_t blockSize = BlockSizeFor(f->recordLength);
  f->cacheFile.blockSize = static_cast<uint16_t>(blockSize);
  RecomputeBlockCount(f);
  uint64_t dataEnd = DataEnd(f->recordCount, f->recordLength, f->headerLength);
  if (UsesCacheOnly(f) && !f->readOnly) {
    // A file longer than its header says is cut back; a shorter one is left alone.
    uint32_t size = 0;
    if (EngineFileGetSize(f->fileHandle, &size) == 0 && size > 0 &&
        (size - 1) / blockSize + 1 > f->cacheFile.blockCount && size > dataEnd + 1) {
      if (CutFile(f, dataEnd) != 0) r = ErrWriteFailed;
    }
  }
  MeasureFile(f);
  SetReadableCount(f);
  // A file that ends early holds only the blocks of its whole records, the last one short.
  f->knownBlocks = BlockCountFor(f->recordCount, f->recordLength, f->headerLength, blockSize);
  if (r) return r;
  f->recordBuffer = static_cast<uint8_t*>(EngineAllocZeroed(1, f->recordLength + 2 * (blockSize / f->recordLength)));
  f->readBuffer = static_cast<uint8_t*>(EngineAllocZeroed(1, f->recordLength));
  f->recordBufferTail = f->recordBuffer ? f->recordBuffer + f->recordLength : nullptr;
  if (!f->recordBuffer || !f->readBuffer) return ErrNoMemory;
  r = EngineCacheOpenFile(AsClient(f), static_cast<uint16_t>(blockSize / 1024), &f->cacheFile, &f->cacheKey);
  *cached = r == 0;
  return r;
}

// A new object for the file at key: its file, its holder, its header, its record access, its
// descriptors and memo file, and its registration. On failure nothing stays open.
Result OpenNewObject(const char* key, uint16_t readOnlyRequest, uint16_t shareMode, uint16_t temporary,
                     const uint16_t* tableKey, DbfFile** file, TableLock** tableLock) {
  auto* f = static_cast<DbfFile*>(EngineAllocZeroed(1, sizeof(DbfFile)));
  if (!f) return ErrNoMemory;
  f->ops = &f->opsTable;
  std::strcpy(f->path, key);
  f->shareMode = shareMode == kShareExclusive ? kShareExclusive : kShareShared;
  f->temporary = temporary ? 1 : 0;
  SetName(f);
  TableLock* lock = nullptr;
  if (Result r = OpenFileHandle(f, readOnlyRequest)) {
    Abandon(f, nullptr, false);
    return r;
  }
  if (Result r = OpenHolder(f, f->shareMode, readOnlyRequest, &lock)) {
    Abandon(f, nullptr, false);
    return r;
  }

  HeaderStart start{};
  HeaderCheck check{};
  DbfField* fields = nullptr;
  if (Result r = ReadHeader(f, readOnlyRequest, tableKey, &start, &check, &fields)) {
    EngineFree(fields);
    Report(f, r);
    Abandon(f, lock, false);
    return r;
  }
  TakeHeaderCheck(f, check);
  uint16_t shared = 1;
  if (lock->ops->IsShared(lock, &shared) == 0) f->unshared = shared ? 0 : 1;
  InstallOps(f);

  bool cached = false;
  Result r = PrepareRecordAccess(f, &cached);
  if (r == 0) r = BuildDescriptors(f, fields);
  if (r == 0 && f->enciphered) r = KeepMasks(f, fields);
  if (r == 0 && !CompanionPath(f->path, 'T', f->memoPath, sizeof f->memoPath)) r = ErrInvalidFileName;
  f->memoNeed = check.table.memo;
  if (r == 0) r = OpenTableMemo(f, readOnlyRequest == kOpenReadOnly);
  EngineFree(fields);
  if (r == 0) r = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryDbfFile);
  if (r) {
    Abandon(f, lock, cached);
    return r;
  }
  f->useCount = 1;
  *file = f;
  *tableLock = lock;
  return 0;
}

}  // namespace

Result CloseDbfFile(DbfFile* f) {
  Result r = f->temporary || f->discardAtClose ? Result{0} : Flush(f);
  if (f->useCount > 1) {
    --f->useCount;
    return r;
  }
  f->useCount = 0;
  XBUNREGISTEROBJ(f->path, kRegistryDbfFile);
  // An object that met a failed read or write, or could not write everything back, is not
  // kept: the next open reads the file afresh.
  if (f->temporary || f->readOnly || f->failed || f->discardAtClose || r != 0 || !Park(f)) DestroyObject(f);
  return r;
}

}  // namespace dbf

void DestroyDbfFile(void* file) { dbf::DestroyObject(static_cast<DbfFile*>(file)); }

namespace dbf {
namespace {

// The registry key of a table path. Names are found in any letter case, so the key is the
// file's spelling on disk: two spellings of one file must share one object and its cache.
Result RegistryKey(const char* path, char* key) {
  if (IsCvtPath(path)) return ErrInvalidFileName;
  char normal[kMaxPath + 1];
  if (!NormalisePath(path, normal, sizeof normal)) return ErrInvalidFileName;
  return EngineResolveFileName(normal, key);
}

}  // namespace
}  // namespace dbf

Result OpenDbfFile(const char* path, uint16_t readOnlyRequest, uint16_t shareMode, DbfFile** file,
                   uint16_t* hasProductionIndex, TableLock** tableLock, uint16_t temporary, const uint16_t* tableKey) {
  using namespace dbf;
  *file = nullptr;
  *tableLock = nullptr;
  char key[kMaxPath + 1];
  if (Result r = RegistryKey(path, key)) return r;

  DbfFile* f = reinterpret_cast<DbfFile*>(XBFINDOBJ(key, kRegistryDbfFile));
  Result r = kOpenAfresh;
  if (f) {
    r = ShareOpenObject(f, readOnlyRequest, shareMode, tableKey, tableLock);
  } else if ((f = static_cast<DbfFile*>(EngineCacheUnparkFile(key, kCacheClassDbf)))) {
    r = TakeBackParked(f, shareMode, readOnlyRequest, tableKey, tableLock);
  }
  if (r == kOpenAfresh) r = OpenNewObject(key, readOnlyRequest, shareMode, temporary, tableKey, &f, tableLock);
  if (r) return r;
  *hasProductionIndex = f->hasProductionIndex;
  *file = f;
  return 0;
}

Result IsEncipheredTable(const char* path, bool* enciphered) {
  using namespace dbf;
  *enciphered = false;
  char key[kMaxPath + 1];
  if (Result r = RegistryKey(path, key)) return r;
  // An object open or parked for the file knows, and may hold it exclusively.
  auto* f = reinterpret_cast<const DbfFile*>(XBFINDOBJ(key, kRegistryDbfFile));
  if (!f) f = static_cast<const DbfFile*>(EngineCacheFindParked(key, kCacheClassDbf));
  if (f) {
    *enciphered = f->enciphered != 0;
    return 0;
  }
  uint16_t handle = 0;
  if (Result r = OpenHandle(key, kShareShared, true, &handle)) return MapOpenFailure(r);
  uint8_t header[kHeaderSize];
  uint32_t done = 0;
  Result r =
      ReadAt(handle, 0, header, kHeaderSize, &done) != 0 || done != kHeaderSize ? Result{ErrReadFailed} : Result{0};
  EngineFileClose(handle);
  if (r == 0) *enciphered = header[kCipherMark] != 0;
  return r;
}
