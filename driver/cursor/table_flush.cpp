// Slot 47: the table written back to its files, the memo file alone, or with every index the
// cursor has open.
#include "cursor/cursor_slots.h"
#include "cursor/index_order.h"
#include "cursor/order_upkeep.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"

Result FlushTable(TableCursor* c, uint16_t memoOnly) {
  DbfFile* f = c->file;
  MemoFile* memo = f->memo;
  if (memoOnly) return memo ? memo->ops->FlushMemo(memo) : Result{0};
  // A temporary table that is flushed is kept.
  f->temporary = 0;
  if (Result r = f->ops->Flush(f)) {
    SuspendOrders(c);
    return r;
  }
  // A memo file that could not be written back is reported too, after the indexes had their
  // turn.
  Result first = memo ? memo->ops->FlushMemo(memo) : Result{0};
  for (IndexOrder* o = c->orders; o; o = o->next)
    if (Result r = o->ops->FlushOrder(o)) return r;
  return first;
}
