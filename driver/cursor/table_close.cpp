// Closing a cursor, and undoing a failed open or clone.
#include "cursor/cursor_lists.h"
#include "cursor/order_upkeep.h"
#include "cursor/table_cursor.h"
#include "cursor/table_rights.h"
#include "engine/binding.h"
#include "fields/field_map.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace {

void ReleaseRegistration(TableCursor* c) {
  if (c->engineHandle) EngineReleaseCursor(c->engineHandle);
  c->engineHandle = 0;
}

void ReleaseLock(TableCursor* c) {
  if (c->tableLock) c->tableLock->ops->Release(c->tableLock);
  c->tableLock = nullptr;
}

Result ReleaseFile(TableCursor* c) {
  Result r = c->file ? c->file->ops->Close(c->file) : Result{0};
  c->file = nullptr;
  return r;
}

}  // namespace

Result CloseCursor(TableCursor* c) {
  if (!c) return ErrInvalidParameter;
  // With no BLOB open there is nothing to close.
  Result kept = c->openBlobCount ? c->ops->CloseAllBlobs(c) : Result{0};
  ReleaseRegistration(c);
  ReleaseTranslationState(&c->translation);
  ReleaseCursorRights(c);
  if (c->filterState || c->bitmap) DropAllFilters(c);
  // Records still in the cache reach the table before its indexes are written back; should
  // they not, the indexes, which may hold their keys, are marked out of date.
  Result flushed = 0;
  if (c->orders && c->file->dataDirty && !c->file->temporary && (flushed = c->file->ops->Flush(c->file)))
    SuspendOrders(c);
  if (Result r = CloseAllOrders(c)) kept = r;
  ReleaseLock(c);
  Result fileResult = ReleaseFile(c);
  if (!fileResult) fileResult = flushed;
  EngineFree(c);
  return fileResult ? fileResult : kept;
}

void DiscardFailedCursor(TableCursor* c) {
  ReleaseRegistration(c);
  if (c->filterState || c->bitmap) DropAllFilters(c);
  CloseAllOrders(c);
  ReleaseLock(c);
  ReleaseCursorRights(c);
  ReleaseFile(c);
  ReleaseTranslationState(&c->translation);
  EngineFree(c);
}

Result ChangeCursorShareMode(TableCursor* c, uint16_t shareMode) {
  shareMode = shareMode == kShareExclusive ? kShareExclusive : kShareShared;
  if (c->file->useCount != 1) return ErrInUse;
  ReleaseLock(c);
  // The file reacquires its handle in the new mode and hands out the cursor's new lock.
  Result r = c->file->ops->ChangeShareMode(c->file, &c->tableLock, shareMode);
  if (r == 0) c->shareMode = shareMode;
  return r;
}
