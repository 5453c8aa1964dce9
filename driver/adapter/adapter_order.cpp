// The order side of the adapter. Until index orders are built, every order operation answers
// ErrNotSupported; only what needs no order at all is answered here already.
#include "adapter/adapter_order.h"

#include "adapter/adapter_open.h"

namespace {

template <typename... Args>
Result NotBuilt(CursorAdapter*, Args...) {
  return ErrNotSupported;
}

// Inserting in front of the current record is a natural-order operation.
Result InsertAtNeedsNaturalOrder(CursorAdapter*, uint16_t, const uint8_t* record) {
  return record ? ErrInvalidState : ErrInvalidParameter;
}

AdapterOps MakeOrderSlots() {
  AdapterOps ops{};
  ops.GetCursorProps = NotBuilt;
  ops.GetNextRecord = NotBuilt;
  ops.GetPriorRecord = NotBuilt;
  ops.GetRecord = NotBuilt;
  ops.GetRelativeRecord = NotBuilt;
  ops.InsertRecord = NotBuilt;
  ops.DeleteRecord = NotBuilt;
  ops.ModifyRecord = NotBuilt;
  ops.SetToBegin = NotBuilt;
  ops.SetToEnd = NotBuilt;
  ops.GetBookmark = NotBuilt;
  ops.SetToBookmark = NotBuilt;
  ops.CompareBookmarks = NotBuilt;
  ops.CloseIndexByName = NotBuilt;
  ops.SwitchOrder = NotBuilt;
  ops.Seek = NotBuilt;
  ops.ExtractKey = NotBuilt;
  ops.SetRange = NotBuilt;
  ops.ReadRecordBlock = NotBuilt;
  ops.SetPendingStatus = NotBuilt;
  ops.PackTable = NotBuilt;
  ops.EmptyTable = NotBuilt;
  ops.RegenerateIndexes = NotBuilt;
  ops.AddIndex = NotBuilt;
  ops.CompareWithKey = NotBuilt;
  ops.GetRecordForKey = NotBuilt;
  ops.RecallRecord = NotBuilt;
  ops.InsertRecordAt = InsertAtNeedsNaturalOrder;
  ops.CountRecords = NotBuilt;
  return ops;
}

}  // namespace

const AdapterOps kAdapterOrderSlots = MakeOrderSlots();

Result OrderGetBookmarkSize(IndexOrder*, uint16_t*) { return ErrNotSupported; }
Result OrderMoveRelative(IndexOrder*, int16_t, int16_t*) { return ErrNotSupported; }
Result OrderSetToPositionKey(IndexOrder*, const uint8_t*, uint32_t) { return ErrNotSupported; }
Result OrderSetToBegin(IndexOrder*) { return ErrNotSupported; }
Result OrderGetPositionKey(IndexOrder*, uint8_t*, uint32_t*) { return ErrNotSupported; }
Result OrderMatchesOrder(IndexOrder*, IndexOrder*, uint16_t*) { return ErrNotSupported; }
Result OrderFindCopy(TableCursor*, IndexOrder*, IndexOrder**) { return ErrNotSupported; }
