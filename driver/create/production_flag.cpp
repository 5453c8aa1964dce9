// The production-index flag of a table set from outside its cursors.
#include "create/table_maintenance.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

Result SetProductionFlag(const char* path, uint16_t value) {
  DbfFile* f = nullptr;
  TableLock* lock = nullptr;
  uint16_t hasProduction = 0;
  if (Result r = OpenDbfFile(path, 0, 0, &f, &hasProduction, &lock, 0, nullptr)) return r;
  // Stands unless this open is the file object's only use: a useCount of 2 leaves the flag and the
  // header as they were, yet the lock and file are still given back.
  Result r = ErrTableShared;
  if (f->useCount == 1) {
    f->hasProductionIndex = value ? 1 : 0;
    r = f->ops->WriteTagFlags(f, 0);
  }
  if (lock) lock->ops->Release(lock);
  const Result closed = f->ops->Close(f);
  return r ? r : closed;
}
