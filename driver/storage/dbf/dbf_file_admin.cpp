// DbfFile operations on the file as a whole: rename, share-mode change, the production-index
// flags, the tracking list and the small queries.
#include <cstring>

#include "engine/binding.h"
#include "frame/file_path.h"
#include "frame/object_registry.h"
#include "storage/dbf/dbf_file_internal.h"
#include "storage/memo/memo_file.h"

namespace dbf {
namespace {

// Rewrites byte 31 of every descriptor from tagFlags, through the cache for a file the cache
// owns (continuing over block ends), directly otherwise.
Result WriteDescriptorTagFlags(DbfFile* f) {
  // The table's bytes are read, changed in one place per descriptor and written back as one run,
  // so the rest of each descriptor stays as the file has it.
  uint32_t area = static_cast<uint32_t>(kDescriptorSize) * f->fieldCount;
  if (!UsesCacheOnly(f)) {
    auto* bytes = static_cast<uint8_t*>(EngineAlloc(area));
    if (!bytes) return ErrNoMemory;
    uint32_t done = 0;
    Result r =
        ReadAt(f->fileHandle, kHeaderSize, bytes, area, &done) != 0 || done != area ? Result{ErrReadFailed} : Result{0};
    if (r == 0) {
      for (uint16_t i = 0; i < f->fieldCount; ++i) bytes[i * kDescriptorSize + kFieldTagFlag] = f->tagFlags[i] ? 1 : 0;
      if (WriteAt(f->fileHandle, kHeaderSize, bytes, area) != 0) r = ErrWriteFailed;
    }
    EngineFree(bytes);
    // The cached header block would bring the old descriptor bytes back.
    EngineCacheDropFile(f->cacheKey);
    return r ? Report(f, r) : Result{0};
  }
  // The flags are visited in file order, so each block is taken once. With 32-byte header and
  // descriptors and 1024-byte blocks, field 30 (from 0) has its flag at 1023, the last byte of
  // block 1, and field 31 at 1055, byte 31 of block 2.
  uint32_t blockSize = BlockSize(f);
  uint32_t held = 0;
  uint8_t* data = nullptr;
  for (uint16_t i = 0; i < f->fieldCount; ++i) {
    uint32_t position = kHeaderSize + i * kDescriptorSize + kFieldTagFlag;
    uint32_t block = position / blockSize + 1;
    if (block != held) {
      // The release names its block through cacheFile.pinnedHandle, so the held block is given
      // back before the next TakeBlock uses cacheFile again.
      if (held && EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle) != 0) return ErrWriteFailed;
      held = 0;
      if (Result r = TakeBlock(f, block, &data, true)) return r;
      held = block;
    }
    data[position % blockSize] = f->tagFlags[i] ? 1 : 0;
  }
  // With no fields, held is still 0 and there is nothing to release.
  if (held) return EngineCacheReleaseDirty(f->cacheKey, f->cacheFile.pinnedHandle);
  return 0;
}

// Reopens the file under its path in a share mode; the handle changes.
Result Reopen(DbfFile* f, uint16_t shareMode) {
  // On failure f->fileHandle keeps its former value, so a caller that closed that handle has to
  // clear it itself.
  uint16_t handle = 0;
  Result r = OpenHandle(f->path, shareMode, f->readOnly != 0, &handle);
  if (r == 0) f->fileHandle = handle;
  return r;
}

}  // namespace

Result GetLastUpdate(DbfFile* f, uint8_t* year, uint8_t* month, uint8_t* day) {
  *year = f->header[kYear];
  *month = f->header[kMonth];
  *day = f->header[kDay];
  return 0;
}

uint16_t IsUnshared(DbfFile* f) { return f->unshared; }

// Changes the header image only; the caller writes it. A table that owns its language driver keeps
// the id its header names.
bool UpdateHeaderFlags(DbfFile* f, uint16_t updateLanguageId) {
  bool changed = false;
  if (f->hasProductionIndex != f->header[kProductionFlag]) {
    f->header[kProductionFlag] = f->hasProductionIndex ? 1 : 0;
    changed = true;
  }
  if (updateLanguageId && f->level != kLevel3 && f->level != kLevelForeign && !f->ownsLanguageDriver &&
      f->languageDriver) {
    uint16_t id = 0;
    // The header has one byte for the id, so an id above 0xFF leaves the byte as it was.
    if (EngineLdGetId(f->languageDriver, &id) == 0 && id <= 0xFF && f->header[kLanguageId] != id) {
      f->header[kLanguageId] = static_cast<uint8_t>(id);
      changed = true;
    }
  }
  return changed;
}

Result WriteTagFlags(DbfFile* f, uint16_t updateLanguageId) {
  if (f->readOnly) return ErrReadOnlyTable;
  // WriteHeader looks at headerDirty: without it, a file the cache does not own would get just its
  // date bytes. The flag is cleared after a successful write, so a failed one stays pending for a
  // later flush.
  if (UpdateHeaderFlags(f, updateLanguageId)) f->headerDirty = 1;
  if (f->headerDirty) {
    if (Result r = WriteHeader(f)) return r;
    f->headerDirty = 0;
  }
  return WriteDescriptorTagFlags(f);
}

// A value is held once however often it is added. The duplicate scan precedes the capacity check,
// so adding a present value succeeds even in a full list.
Result AddWatch(DbfFile* f, uintptr_t value) {
  for (uint16_t i = 0; i < f->watchCount; ++i)
    if (f->watchList[i] == value) return 0;
  if (f->watchCount >= kDbfWatchCapacity) return ErrNoMemory;
  f->watchList[f->watchCount++] = value;
  return 0;
}

Result RemoveWatch(DbfFile* f, uintptr_t value) {
  for (uint16_t i = 0; i < f->watchCount; ++i) {
    if (f->watchList[i] != value) continue;
    // The later entries close the gap in their order: with 4 entries and a match at index 1, 4 - 1
    // - 1 = 2 entries move down and slot 3 is zeroed. A value not in the list also counts as
    // removed.
    std::memmove(f->watchList + i, f->watchList + i + 1, (f->watchCount - i - 1) * sizeof f->watchList[0]);
    f->watchList[--f->watchCount] = 0;
    return 0;
  }
  return 0;
}

Result Rename(DbfFile* f, const char* newPath, uint16_t deleteTarget) {
  char key[kMaxPath + 1], memoPath[kMaxPath + 1];
  // Both new paths are worked out before anything is touched, so an unusable name leaves the file
  // open and registered as it was.
  if (!NormalisePath(newPath, key, sizeof key) || !CompanionPath(key, 'T', memoPath, sizeof memoPath))
    return ErrInvalidFileName;
  if (Result r = Flush(f)) return r;
  // The registry is keyed by path, so the entry goes while f->path still holds the old name.
  XBUNREGISTEROBJ(f->path, kRegistryDbfFile);
  // The lock manager knows the file by this handle; UpdateLockHandle needs it after the reopen.
  uint16_t oldHandle = f->fileHandle;
  EngineFileClose(f->fileHandle);
  if (deleteTarget) EngineFileDelete(key);
  Result renamed = EngineFileRename(f->path, key);
  if (renamed == 0) {
    std::strcpy(f->path, key);
    SetName(f);
  }
  // Reopened under the new name, or under the old one when the rename failed.
  Result r = Reopen(f, f->shareMode);
  if (r) {
    // The old handle is closed, so it must not stay in the object. The failed mark makes
    // CloseDbfFile destroy the object instead of parking it.
    f->failed = 1;
    f->fileHandle = 0;
  } else {
    UpdateLockHandle(f, oldHandle);
  }
  // Registered again under whichever path is now in f->path, even without a handle, so that the
  // object can still be found and closed.
  Result registered = XBREGISTEROBJ(f->path, reinterpret_cast<uintptr_t>(f), kRegistryDbfFile);
  if (renamed) return renamed;
  if (r) return Report(f, ErrFileAccess);
  if (f->memo) {
    if (Result m = f->memo->ops->RenameMemo(f->memo, memoPath, deleteTarget)) return m;
  }
  // Reached only once an open memo has moved too; a table without one just takes the new companion
  // path.
  std::strcpy(f->memoPath, memoPath);
  return registered;
}

Result ChangeShareMode(DbfFile* f, TableLock** tableLock, uint16_t mode) {
  // 1 is exclusive; every other value means shared.
  mode = mode == 1 ? 1 : 0;
  Result result = 0;
  if (mode != f->shareMode) {
    // Cached changes reach the file before the strategy may change.
    if (Result r = Flush(f)) return r;
    uint16_t oldHandle = f->fileHandle;
    EngineFileClose(f->fileHandle);
    // Zero here lets the code below tell whether either reopen succeeded.
    f->fileHandle = 0;
    if (Result r = Reopen(f, mode); r == 0) {
      f->shareMode = mode;
    } else {
      result = r == ErrNoWriteAccess ? Result{ErrFileAccess} : r == ErrFileLocked ? Result{ErrInUse} : r;
      // The new mode was refused, so the old one, still in shareMode, is tried again; only when
      // that fails too is the object unusable.
      if (Reopen(f, f->shareMode) != 0) {
        f->failed = 1;
        result = Report(f, ErrFileAccess);
      }
    }
    // Also runs after falling back to the old mode: the file was closed for a moment, so its
    // length and readable count are taken anew.
    if (f->fileHandle) {
      UpdateLockHandle(f, oldHandle);
      MeasureFile(f);
      SetReadableCount(f);
    }
    // Blocks cached under the shared strategy may miss what was written straight to the file.
    EngineCacheDropFile(f->cacheKey);
  }
  // Follows the shareMode update, because the choice of operations depends on it.
  InstallOps(f);
  if (!tableLock) return result;
  *tableLock = nullptr;
  // The holder is opened in the mode now in force, which after a refused change is the old one;
  // the result still reports the refusal.
  Result held = f->fileHandle ? OpenHolder(f, f->shareMode, f->readOnly, tableLock) : Result{ErrFileAccess};
  return result ? result : held;
}

}  // namespace dbf
