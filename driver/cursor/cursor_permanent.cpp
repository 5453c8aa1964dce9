// MakePermanent: a temporary table keeps its files under a new name.
#include <cstring>

#include "cursor/cursor_lists.h"
#include "cursor/cursor_slots.h"
#include "engine/binding.h"
#include "engine/database_name.h"
#include "frame/file_path.h"
#include "frame/object_registry.h"
#include "storage/dbf/dbf_file.h"

namespace {

// A file under the new name is replaced only when nobody holds it: it must open exclusively.
Result CheckTarget(const char* path, bool* exists) {
  *exists = false;
  if (XBFINDOBJ(path, kRegistryDbfFile)) return ErrInUse;
  if (EngineFileExists(path) != 1) return 0;
  *exists = true;
  uint16_t handle = 0;
  if (EngineFileOpen(path, kFileModeExclusive, &handle, 0) != 0) return ErrInUse;
  EngineFileClose(handle);
  return 0;
}

}  // namespace

Result MakePermanent(TableCursor* c, const char* newName, uint16_t flag) {
  DbfFile* f = c->file;
  if (!f->temporary) return ErrInvalidState;
  if (!newName || !newName[0]) {
    f->temporary = 0;
    return 0;
  }
  char expanded[kMaxPath + 1];
  char path[kMaxPath + 1];
  if (Result r = ExpandDatabaseName(c->database, newName, expanded)) return r;
  if (!NormalisePath(expanded, path, sizeof path)) return ErrInvalidFileName;
  // Names are compared as the file system does, exactly; the table's own name keeps its files.
  if (std::strcmp(path, f->path) == 0) {
    f->temporary = 0;
    return 0;
  }
  bool exists = false;
  if (Result r = CheckTarget(path, &exists)) return r;
  f->temporary = 0;
  if (Result r = f->ops->Rename(f, path, exists ? 1 : flag)) return r;
  return RenameOrders(c, path, flag);
}
