// Counting records, and making the next reads see other programs' changes.
#include "cursor/checked_read.h"
#include "cursor/navigation.h"
#include "expr/filter_node.h"
#include "expr/record_set.h"
#include "storage/dbf/dbf_file.h"

Result GetRecordCount(TableCursor* c, uint32_t* count) {
  if (!count) return ErrInvalidParameter;
  return FreshRecordCount(c, count);
}

Result CountVisibleRecords(TableCursor* c, uint32_t* count) {
  if (!count) return ErrInvalidParameter;
  *count = 0;
  if (IsSimpleWalk(c)) return FreshRecordCount(c, count);
  if (c->includeDeleted && c->bitmap && c->bitmapValid == kSetExact && !IsRecordSetStale(c->bitmap)) {
    // Only a set that covers every record answers alone.
    uint32_t records = 0;
    if (Result r = FreshRecordCount(c, &records)) return r;
    if (c->bitmap->highest >= records) {
      *count = CountRecords(c->bitmap);
      return 0;
    }
  }
  uint32_t savedRecNo = c->currentRecNo;
  uint16_t savedStatus = c->pendingStatus;
  SetToBegin(c);
  uint32_t n = 0;
  Result r;
  while ((r = GetNextRecord(c, 0, nullptr, nullptr)) == 0) ++n;
  c->currentRecNo = savedRecNo;
  c->pendingStatus = savedStatus;
  if (r != ErrEndOfTable) return r;
  *count = n;
  return 0;
}

Result RereadTable(TableCursor* c) {
  if (c->file->temporary) return 0;
  return c->file->ops->EndSharedUpdate(c->file);
}
