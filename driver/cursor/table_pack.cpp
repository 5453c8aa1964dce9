/*
 * Packs or empties a whole table through the one cursor that uses it. The checks come before the
 * first change; then the file does the work, the cursor goes back before the first record, the
 * orders are rebuilt or suspended, and the filter bitmap is built again because record numbers may
 * have changed.
 */
#include "cursor/table_pack.h"

#include "cursor/index_build.h"
#include "cursor/index_order.h"
#include "cursor/navigation.h"
#include "cursor/order_upkeep.h"
#include "storage/dbf/dbf_file.h"

// The count starts at 0, so a call that leaves it unset counts as not alone. Without open orders
// the answer is true.
bool TagsUsedAlone(TableCursor* c) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    uint16_t users = 0;
    o->ops->GetTagUseCount(o, &users);
    if (users != 1) return false;
  }
  return true;
}

namespace {

// No rights block means that nothing is restricted.
bool MayDelete(const TableCursor* c) { return !c->translation.rights || c->translation.rights->remove; }

}  // namespace

Result PackTable(TableCursor* c, uint16_t regenerateIndexes) {
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive) return ErrExclusiveNeeded;
  if (f->useCount != 1) return ErrTableShared;
  if (regenerateIndexes && !TagsUsedAlone(c)) return ErrTableShared;
  if (!MayDelete(c)) return ErrNoTableRight;
  if (c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  // An open BLOB holds the memo file the pack replaces.
  if (c->openBlobCount) return ErrInUse;
  if (Result r = f->ops->Pack(f, c->engineHandle, 0)) {
    SuspendOrders(c);
    return r;
  }
  SetToBegin(c);
  Result r = 0;
  if (regenerateIndexes)
    r = RegenerateIndexes(c, nullptr);
  else
    SuspendOrders(c);
  c->ops->RebuildFilterBitmap(c, 1);
  return r;
}

Result EmptyTable(TableCursor* c) {
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive || f->useCount != 1 || !TagsUsedAlone(c)) return ErrTableShared;
  if (!MayDelete(c)) return ErrNoTableRight;
  if (c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  if (c->openBlobCount) return ErrInUse;
  if (Result r = f->ops->Zap(f)) {
    SuspendOrders(c);
    return r;
  }
  SetToBegin(c);
  Result r = RegenerateIndexes(c, nullptr);
  c->ops->RebuildFilterBitmap(c, 1);
  return r;
}
