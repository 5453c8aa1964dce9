// Opening an IndexFile (sharing the object open or parked for the path), closing it (parking it
// with the engine), destroying it and renaming its file.
#include <cstring>

#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "frame/ascii_text.h"
#include "frame/driver_globals.h"
#include "frame/file_path.h"
#include "frame/object_registry.h"
#include "frame/parked_file.h"
#include "storage/index/index_file_internal.h"
#include "storage/index/index_header_check.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"

namespace {

using namespace indexfile;

constexpr uint16_t kModeExclusive = 16;
constexpr uint16_t kModeShared = 64;

uint16_t ModeFor(bool temporary, uint16_t shareMode) {
  return temporary || shareMode == 1 ? kModeExclusive : kModeShared;
}

// The name part of a path (no directory, no extension), upper case.
void TableNameOf(const char* path, char* out, size_t size) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  size_t n = 0;
  while (base[n] && base[n] != '.' && n + 1 < size) {
    out[n] = AsciiUpper(base[n]);
    ++n;
  }
  out[n] = '\0';
}

bool HasKey(const IndexOpenRequest& request) {
  return request.tableKey && !cipher::IsZeroKey(reinterpret_cast<const uint8_t*>(request.tableKey));
}

// An object open or parked under one key serves no opener with another, nor one without.
bool SameKey(const IndexFile* f, const IndexOpenRequest& request) {
  if (!HasKey(request)) return !f->enciphered;
  return f->enciphered && std::memcmp(f->tableKey, request.tableKey, sizeof f->tableKey) == 0;
}

// Operating-system locks are needed unless the file is held exclusively (no other program can
// open it meanwhile) or the sharing setting says no and the drive is local.
uint16_t DecideUnlocked(const char* path, uint16_t openMode) {
  if (openMode == kModeExclusive) return 1;
  int16_t share = 0;
  if (EngineGetLocalShare(&share) != 0) share = 0;
  if (const DriverObject* d = g_driver.current; d && (d->localShare == 0 || d->localShare == 1)) share = d->localShare;
  if (share == 1) return 0;
  uint16_t shared = 0;
  if (EngineIsSharedDrive(path, &shared) != 0) return 0;
  return shared ? 0 : 1;
}

// The file, read-write; read-only when it cannot be written and read-only access was asked for.
Result OpenHandle(IndexFile* f, uint16_t readOnlyRequest) {
  uint16_t handle = 0;
  Result r = EngineFileOpen(f->path, f->openMode, &handle, 0);
  bool cannotWrite = r == ErrNoWriteAccess;
  if (r == 0) {
    uint16_t readOnly = 0;
    if (EngineFileIsReadOnly(handle, &readOnly) == 0 && readOnly) {
      EngineFileClose(handle);
      cannotWrite = true;
    }
  }
  if (cannotWrite) {
    r = EngineFileOpenReadOnly(f->path, f->openMode, &handle, 0);
    if (r == 0 && readOnlyRequest != 1) {
      EngineFileClose(handle);
      return ErrFileReadOnly;
    }
    if (r == 0) f->readOnly = 1;
  }
  if (r == ErrCannotOpen) return ReportIndexError(f, ErrIndexNotFound);
  // The file is there, and its permissions refuse it.
  if (r == ErrNoWriteAccess) return ReportIndexError(f, ErrFileAccess);
  if (r) return r;
  f->fileHandle = handle;
  return 0;
}

// The first page decides the format; an MDX header is checked and kept.
Result ReadFirstPage(IndexFile* f, const IndexOpenRequest& request, uint32_t size, bool* isMdx) {
  f->header = static_cast<uint8_t*>(EngineAllocZeroed(1, mdx::kPageSize));
  if (!f->header) return ErrNoMemory;
  uint32_t done = 0;
  if (ReadPagesDirect(f, 0, 0, f->header, mdx::kPageSize, &done) != 0 || done != mdx::kPageSize) return ErrFileCorrupt;
  IndexFormat format = IndexFormat::Mdx;
  if (Result r = DetectIndexFormat(f->header, size, &format)) return r;
  if (format == IndexFormat::Ndx) {
    EngineFree(f->header);
    f->header = nullptr;
    f->headerBytes = ndx::kHeaderBytes;
    f->headerPages = ndx::kHeaderPages;
    f->blockSize = static_cast<uint16_t>(ndx::kPageSize);
    f->pagesPerBlock = 1;
    f->tagCount = 1;
    *isMdx = false;
    return 0;
  }
  char tableName[mdx::kTableNameSize + 1];
  TableNameOf(f->path, tableName, sizeof tableName);
  MdxGeometry g{};
  if (Result r = CheckMdxHeader(f->header, size, request.checkIncomplete,
                                static_cast<uint8_t>(request.languageDriverId), tableName, &g))
    return r;
  f->headerBytes = static_cast<uint16_t>(mdx::kHeaderBytes);
  f->headerPages = mdx::kHeaderPages;
  f->blockSize = g.blockSize;
  f->pagesPerBlock = g.pagesPerBlock;
  f->tagCount = g.tagsInUse;
  f->isMdx = 1;
  *isMdx = true;
  return 0;
}

// The cache's view of the file: its block callbacks, the block size in whole KB, and the
// blocks and pages the file holds now.
Result RegisterWithCache(IndexFile* f, uint32_t size) {
  f->opsTable = kIndexFileOps;
  const uint16_t kb = static_cast<uint16_t>((f->blockSize + 1023) / 1024);
  if (kb * 1024u != f->blockSize) f->opsTable.WriteBlocks = nullptr;
  f->ops = &f->opsTable;
  const uint32_t pages = size / f->pageSize;
  f->lastAllocatedPage = pages > f->pagesPerBlock ? pages - f->pagesPerBlock : 1;
  f->knownBlocks = size > f->headerBytes ? (size - f->headerBytes) / f->blockSize : 0;
  return EngineCacheOpenFile(AsClient(f), kb, &f->cacheFile, &f->cacheKey);
}

// A parked object has no file handle.
void DestroyObject(IndexFile* f) {
  if (f->cacheKey) EngineCacheFlushFile(f->cacheKey);
  if (f->fileHandle) EngineFileClose(f->fileHandle);
  ForgetFile(&f->parked);
  EngineFree(f->header);
  if (f->cipherBlock) cipher::Wipe(f->cipherBlock, f->blockSize);
  EngineFree(f->cipherBlock);
  cipher::Wipe(f->tableKey, sizeof f->tableKey);
  if (f->temporary) EngineFileDelete(f->path);
  EngineFree(f);
}

// A parked object holds no file: its handle was closed, so that other programs may open the
// index exclusively. It is parked only with every change written and no lock held.
bool Park(IndexFile* f) {
  if (f->lockDepth || !RememberFile(f->fileHandle, f->headerBytes, &f->parked)) return false;
  EngineFileClose(f->fileHandle);
  f->fileHandle = 0;
  return EngineCachePark(f->path, kCacheClassIndex, f, DestroyIndexFile) == 0;
}

// Whether the object's cached blocks and header image outlive its parking: nobody else could
// write the file while the object had it open (exclusively, or when no other program can share
// it).
bool KeepsBlocks(const IndexFile* f) { return f->unlocked || f->openMode == kModeExclusive; }

// A parked object comes back only for the file it left, unchanged (and, when it keeps its
// blocks, parked long enough after the file's last change to tell), opened again in its mode,
// which takes its share lock back. Anything else, or another mode asked for, destroys it and
// opens the file afresh (kOpenAfresh) through the checks of a new object, which also reports
// a file that is gone, held by another program or damaged.
constexpr Result kOpenAfresh = 0xFFFF;

bool ReopenUnchanged(IndexFile* f, const IndexOpenRequest& request) {
  if (!SameKey(f, request)) return false;
  if (f->openMode != ModeFor(request.temporary, request.shareMode) || (f->readOnly && request.readOnlyRequest != 1))
    return false;
  uint16_t handle = 0;
  if (EngineFileOpen(f->path, f->openMode, &handle, 0) != 0) return false;
  f->fileHandle = handle;
  return IsSameFile(handle, f->parked, KeepsBlocks(f));
}

// A file another program may share can have changed while the object had it open: its first
// page is read again and its cached blocks are forgotten. Every MDX header passes the checks
// this open asks for.
Result TakeBackParked(IndexFile* f, const IndexOpenRequest& request) {
  const bool same = ReopenUnchanged(f, request);
  ForgetFile(&f->parked);
  if (!same) {
    DestroyObject(f);
    return kOpenAfresh;
  }
  Result r = 0;
  if (f->isMdx) {
    uint32_t size = 0, done = 0;
    r = EngineFileGetSize(f->fileHandle, &size);
    if (r == 0 && !KeepsBlocks(f) &&
        (ReadPagesDirect(f, 0, 0, f->header, mdx::kPageSize, &done) != 0 || done != mdx::kPageSize))
      r = ErrFileCorrupt;
    char tableName[mdx::kTableNameSize + 1];
    TableNameOf(f->path, tableName, sizeof tableName);
    MdxGeometry g{};
    if (r == 0)
      r = CheckMdxHeader(f->header, size, request.checkIncomplete, static_cast<uint8_t>(request.languageDriverId),
                         tableName, &g);
    if (r == 0 && g.blockSize != f->blockSize) r = ErrHeaderCorrupt;
    if (r == 0) f->tagCount = g.tagsInUse;
    if (!KeepsBlocks(f)) f->freeListState = kFreeListUnchecked;
  }
  if (r == 0 && !KeepsBlocks(f)) r = EngineCacheDropFile(f->cacheKey);
  if (r == 0) r = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryIndexFile);
  if (r) {
    DestroyObject(f);
    return r;
  }
  f->useCount = 1;
  return 0;
}

}  // namespace

bool IndexPathKey(const char* path, char* out) {
  char normal[kMaxPath + 1];
  return NormalisePath(path, normal, sizeof normal) && EngineResolveFileName(normal, out) == 0;
}

Result OpenIndexFile(const IndexOpenRequest& request, IndexFile** file, bool* alreadyOpen, bool* isMdx,
                     uint16_t* tagCount) {
  *file = nullptr;
  *alreadyOpen = false;
  char key[kMaxPath + 1];
  if (!request.path || !IndexPathKey(request.path, key)) return ErrInvalidFileName;

  if (auto* shared = reinterpret_cast<IndexFile*>(XBFINDOBJ(key, kRegistryIndexFile))) {
    if (!SameKey(shared, request)) return ErrBadPassword;
    if (shared->readOnly && request.readOnlyRequest != 1) return ErrFileReadOnly;
    ++shared->useCount;
    *alreadyOpen = true;
    *isMdx = shared->isMdx != 0;
    *tagCount = shared->tagCount;
    *file = shared;
    return 0;
  }
  if (auto* parked = static_cast<IndexFile*>(EngineCacheUnparkFile(key, kCacheClassIndex))) {
    if (Result r = TakeBackParked(parked, request); r != kOpenAfresh) {
      if (r) return r;
      *isMdx = parked->isMdx != 0;
      *tagCount = parked->tagCount;
      *file = parked;
      return 0;
    }
  }
  auto* f = static_cast<IndexFile*>(EngineAllocZeroed(1, sizeof(IndexFile)));
  if (!f) return ErrNoMemory;
  std::strcpy(f->path, key);
  if (HasKey(request)) {
    f->enciphered = 1;
    std::memcpy(f->tableKey, request.tableKey, sizeof f->tableKey);
  }
  f->temporary = request.temporary ? 1 : 0;
  f->openMode = ModeFor(request.temporary, request.shareMode);
  f->pageSize = static_cast<uint16_t>(mdx::kPageSize);
  if (Result r = OpenHandle(f, request.readOnlyRequest)) {
    EngineFree(f);
    return r;
  }
  uint32_t size = 0;
  Result r = EngineFileGetSize(f->fileHandle, &size) ? Result{ErrReadFailed} : Result{0};
  bool mdxFile = false;
  if (r == 0) r = ReadFirstPage(f, request, size, &mdxFile);
  if (r == 0 && f->enciphered && !(f->cipherBlock = static_cast<uint8_t*>(EngineAllocZeroed(1, f->blockSize))))
    r = ErrNoMemory;
  if (r == 0) r = RegisterWithCache(f, size);
  if (r) {
    f->cacheKey = 0;
  } else {
    f->unlocked = DecideUnlocked(f->path, f->openMode);
    r = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryIndexFile);
  }
  if (r) {
    ReportIndexError(f, r);
    f->temporary = 0;  // a file that failed to open is left as it is
    DestroyObject(f);
    return r;
  }
  f->useCount = 1;
  *isMdx = mdxFile;
  *tagCount = f->tagCount;
  *file = f;
  return 0;
}

Result CloseIndexFile(IndexFile* f) {
  Result r = 0;
  if (!f->temporary) {
    if (f->blocksDirty) {
      r = EngineCacheCloseFile(f->cacheKey);
      if (r == 0) f->blocksDirty = 0;
    }
    if (f->headerDirty) {
      Result h = WriteIndexHeader(f);
      if (!r) r = h;
    }
  }
  if (f->useCount > 1) {
    --f->useCount;
    return r;
  }
  f->useCount = 0;
  XBUNREGISTEROBJ(f->path, kRegistryIndexFile);
  // An object that met a failed transfer, or could not write everything back, is not kept.
  if (f->temporary || f->readOnly || f->failed || r != 0 || !Park(f)) DestroyObject(f);
  return r;
}

void DestroyIndexFile(void* file) { DestroyObject(static_cast<IndexFile*>(file)); }

Result RenameIndexFile(IndexFile* f, const char* newPath, uint16_t deleteTarget) {
  char key[kMaxPath + 1];
  if (!NormalisePath(newPath, key, sizeof key)) return ErrInvalidFileName;
  if (std::strcmp(key, f->path) == 0) return 0;
  bool wrote = false;
  if (!f->temporary && !f->unlocked) {
    if (Result r = FlushIndexFile(f, &wrote)) return r;
  } else if (!f->temporary) {
    if (f->blocksDirty && EngineCacheCloseFile(f->cacheKey) == 0) f->blocksDirty = 0;
    if (f->headerDirty) WriteIndexHeader(f);
  }
  XBUNREGISTEROBJ(f->path, kRegistryIndexFile);
  EngineFileClose(f->fileHandle);
  f->fileHandle = 0;
  if (deleteTarget) EngineFileDelete(key);
  const Result renamed = EngineFileRename(f->path, key);
  if (renamed == 0) std::strcpy(f->path, key);
  // Reopened under the new name, or under the old one when the rename failed.
  uint16_t handle = 0;
  Result r = f->readOnly ? EngineFileOpenReadOnly(f->path, f->openMode, &handle, 0)
                         : EngineFileOpen(f->path, f->openMode, &handle, 0);
  if (r == 0) {
    f->fileHandle = handle;
  } else {
    f->failed = ErrReadFailed;
  }
  const Result registered = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryIndexFile);
  if (renamed) return renamed;
  if (r) return ReportIndexError(f, ErrFileAccess);
  return registered;
}
