// The order side of the adapter. The driver reads no index orders, so every order variant and
// every order operation answers ErrNotSupported; only what needs no order at all is answered.
#include "adapter/adapter_order.h"

#include "adapter/adapter_open.h"
#include "frame/not_offered.h"

namespace {

// Inserting in front of the current record is a natural-order operation.
Result InsertAtNeedsNaturalOrder(CursorAdapter*, uint16_t, const uint8_t* record) {
  return record ? ErrInvalidState : ErrInvalidParameter;
}

// Only the order-dependent slots are set: ApplyOrderSlots copies nothing else.
AdapterOps MakeOrderSlots() {
  AdapterOps ops{};
#define NOT_OFFERED(slot) ops.slot = NotOffered;
  ORDER_DEPENDENT_SLOTS(NOT_OFFERED)
#undef NOT_OFFERED
  ops.InsertRecordAt = InsertAtNeedsNaturalOrder;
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
