/*
 * Removes table, memo and index files, and keeps the list by which a creation can be undone.
 * Deletion goes through LetParkedGo, which refuses while the object registry holds the file and
 * otherwise destroys a parked object for it, so a file must be closed before it is deleted here.
 * RemoveReplacedTable checks the table, memo and index files before it removes the first of them.
 * CreatedFiles tells new files from files copied aside by the entry's backup name; Undo deletes
 * the former and restores the latter.
 */
#include "create/table_remove.h"

#include <cstring>

#include "create/create_paths.h"
#include "engine/binding.h"
#include "frame/file_path.h"
#include "frame/object_registry.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"

namespace {

constexpr uint16_t kExclusive = 16;
constexpr uint16_t kShared = 64;
// The name, in the file's directory, from which a copy's name is made unique.
constexpr char kBackupName[] = "__BAK000.$$$";

// The registry key of a table file, as OpenDbfFile makes it.
bool TableKey(const char* path, char* key) {
  char normal[kMaxPath + 1];
  return NormalisePath(path, normal, sizeof normal) && EngineResolveFileName(normal, key) == 0;
}

}  // namespace

// The path does not tell the kind of file, so it is looked up both as an index and as a table; a
// memo file passes when neither is found. When a key cannot be made, that lookup is skipped.
bool LetParkedGo(const char* path) {
  char key[kMaxPath + 1];
  if (IndexPathKey(path, key)) {
    if (XBFINDOBJ(key, kRegistryIndexFile)) return false;
    if (void* parked = EngineCacheUnparkFile(key, kCacheClassIndex)) DestroyIndexFile(parked);
  }
  if (TableKey(path, key)) {
    if (XBFINDOBJ(key, kRegistryDbfFile)) return false;
    if (void* parked = EngineCacheUnparkFile(key, kCacheClassDbf)) DestroyDbfFile(parked);
  }
  return true;
}

namespace {

// Whether another program has the file open: its exclusive open fails.
Result ProveUnused(const char* path) {
  uint16_t handle = 0;
  Result r = EngineFileOpen(path, kExclusive, &handle, 0);
  if (r == ErrCannotOpen) return 0;
  if (r) return r;
  EngineFileClose(handle);
  return 0;
}

}  // namespace

Result DeleteClosedFile(const char* path) {
  if (!LetParkedGo(path)) return ErrFileLocked;
  return EngineFileDelete(path);
}

Result RemoveIndex(const char* path, const char* tagName, uint32_t langDriver, bool* fileDeleted,
                   const uint16_t* tableKey) {
  if (fileDeleted) *fileDeleted = false;
  char key[kMaxPath + 1];
  if (!IndexPathKey(path, key)) return ErrInvalidFileName;
  if (!tagName || !tagName[0]) {
    if (!LetParkedGo(path)) return ErrIndexAlreadyOpen;
    Result r = EngineFileDelete(path);
    if (r == ErrCannotOpen) return ErrIndexNotFound;
    if (r == 0 && fileDeleted) *fileDeleted = true;
    return r;
  }
  if (!EngineFileExists(path)) return ErrIndexNotFound;
  IndexOpenRequest request{path, false, false, 0, 1, 0, tableKey};
  IndexFile* f = nullptr;
  bool alreadyOpen = false, isMdx = false;
  uint16_t tagCount = 0;
  if (Result r = OpenIndexFile(request, &f, &alreadyOpen, &isMdx, &tagCount)) return r;
  bool lastTag = false;
  // An NDX file holds no named tags, so asking for one answers that it was not found.
  Result r = isMdx ? DeleteMdxTag(f, tagName, langDriver, &lastTag) : Result{ErrIndexNotFound};
  if (r == ErrIndexInUse) r = ErrIndexAlreadyOpen;
  const Result closed = CloseIndexFile(f);
  if (r == 0 && lastTag) {
    // Works only after the close above: while the file is registered as open, DeleteClosedFile
    // answers ErrFileLocked.
    r = DeleteClosedFile(path);
    if (r == 0 && fileDeleted) *fileDeleted = true;
  }
  return r ? r : closed;
}

Result RemoveReplacedTable(const char* tablePath, const IndexSlot* slots, uint16_t slotCount, uint32_t langDriver) {
  if (!EngineFileExists(tablePath)) return 0;
  char memo[kMaxPath + 1], production[kMaxPath + 1];
  if (!dbf::CompanionPath(tablePath, 'T', memo, sizeof memo) ||
      !dbf::CompanionPath(tablePath, 'X', production, sizeof production))
    return ErrInvalidFileName;
  if (!LetParkedGo(tablePath)) return ErrFileLocked;
  if (Result r = ProveUnused(tablePath)) return r;
  // Every file first, so that nothing is removed when one of them is in use.
  if (!LetParkedGo(memo) || !LetParkedGo(production)) return ErrIndexAlreadyOpen;
  for (uint16_t i = 0; i < slotCount; ++i)
    if (!slots[i].isMdx && !LetParkedGo(slots[i].path)) return ErrIndexAlreadyOpen;
  for (uint16_t i = 0; i < slotCount; ++i) {
    const IndexSlot& s = slots[i];
    // Production tags need no removal one by one, as their whole file is deleted below.
    if (s.production) continue;
    Result r = RemoveIndex(s.path, s.isMdx ? s.tagName : nullptr, langDriver, nullptr);
    if (r && r != ErrIndexNotFound) return r;
  }
  for (const char* path : {production, memo})
    if (EngineFileExists(path))
      if (Result r = DeleteClosedFile(path)) return r;
  // The table goes last, because its absence is taken above to mean that there is nothing to
  // remove; after an earlier failure a second call still finds it.
  return DeleteClosedFile(tablePath);
}

struct CreatedFiles::Entry {
  char path[kMaxPath + 1];
  char backup[kMaxPath + 1];  // empty: the creation made the file
};

CreatedFiles::CreatedFiles(uint16_t capacity)
    : entries_(static_cast<Entry*>(EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(Entry)) * capacity))),
      capacity_(capacity) {}

CreatedFiles::~CreatedFiles() {
  Keep();
  if (entries_) EngineFree(entries_);
}

// Also false for a path longer than kMaxPath or when the list could not be allocated.
bool CreatedFiles::AddFile(const char* path) {
  if (!entries_ || count_ >= capacity_ || std::strlen(path) > kMaxPath) return false;
  std::strcpy(entries_[count_].path, path);
  entries_[count_].backup[0] = 0;
  ++count_;
  return true;
}

Result CreatedFiles::AddBackup(const char* path) {
  // A path already listed needs no copy: either its first state is saved, or this creation made
  // the file and Undo deletes it.
  for (uint16_t i = 0; i < count_; ++i)
    if (std::strcmp(entries_[i].path, path) == 0) return 0;
  if (!entries_ || count_ >= capacity_ || std::strlen(path) > kMaxPath) return ErrNoMemory;
  Entry& e = entries_[count_];
  std::strcpy(e.path, path);
  // The copy lies beside the file, under a name no file has, claimed by its exclusive creation.
  std::strcpy(e.backup, path);
  char* slash = std::strrchr(e.backup, '/');
  // The length of the directory part with its slash: "/data/orders.mdx" gives 6, and the first
  // name tried for the copy starts from "/data/__BAK000.$$$".
  const size_t dir = slash ? static_cast<size_t>(slash + 1 - e.backup) : 0;
  if (dir + std::strlen(kBackupName) > kMaxPath) return ErrInvalidFileName;
  std::strcpy(e.backup + dir, kBackupName);
  Result r = ErrInvalidFileName;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    if (EngineMakeTempName(e.backup) != 0) break;
    uint16_t handle = 0;
    r = EngineFileCreateNew(e.backup, &handle, 0);
    if (r == 0) {
      EngineFileClose(handle);
      break;
    }
    if (r != ErrFileAccess || !NextTempName(e.backup)) break;
  }
  if (r) return r;
  if ((r = EngineFileCopy(path, kShared, e.backup, kShared)) != 0) {
    EngineFileDelete(e.backup);
    return r;
  }
  // Counted only once the copy is complete, so Undo never restores from a partial one.
  ++count_;
  return 0;
}

bool CreatedFiles::Holds(const char* path) const {
  for (uint16_t i = 0; i < count_; ++i)
    if (std::strcmp(entries_[i].path, path) == 0) return true;
  return false;
}

void CreatedFiles::Undo() {
  while (count_ > 0) {
    const Entry& e = entries_[--count_];
    if (e.backup[0]) {
      // Drops a parked object built on the contents that are about to be replaced.
      LetParkedGo(e.path);
      EngineFileCopy(e.backup, kShared, e.path, kShared);
      EngineFileDelete(e.backup);
    } else {
      DeleteClosedFile(e.path);
    }
  }
}

// Entries without a copy are simply forgotten. The count of 0 leaves a second call nothing to do,
// such as the destructor's after Undo.
void CreatedFiles::Keep() {
  for (uint16_t i = 0; i < count_; ++i)
    if (entries_[i].backup[0]) EngineFileDelete(entries_[i].backup);
  count_ = 0;
}
