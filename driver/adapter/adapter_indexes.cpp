// Indexes and orders seen from natural order: opening and closing index files by name,
// entering an order, order descriptions and positions, and the table-wide operations that
// rebuild indexes. The key operations need an active order and answer ErrNoActiveOrder here.
#include "abi/engine_services.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_order.h"
#include "adapter/adapter_slots.h"
#include "cursor/index_order.h"
#include "engine/binding.h"

namespace {

constexpr int16_t kRebuildAllFilters = 1;

bool Given(const char* text) { return text && *text; }

// Reads the new order in: on the current record's key, or before its first key.
Result EnterOrder(CursorAdapter* a, IndexOrder* order, uint16_t keepPosition) {
  if (!keepPosition) {
    SetActiveOrder(a, order);
    return OrderSetToBegin(order);
  }
  // The key is built from the current record before the order becomes active, so a failure up to
  // here leaves the previous order in place.
  uint32_t recNo = 0;
  if (Result r = Ops(a).GetRecNo(a->tableCursor, &recNo)) return r;
  uint8_t key[kOrderKeyBuffer] = {};
  uint16_t inFor = 0;
  if (Result r = Ops(a).BuildOrderKey(a->tableCursor, order, nullptr, key, &inFor, recNo)) return r;
  SetActiveOrder(a, order);
  return OrderSetToPositionKey(order, key, recNo);
}

// Looks among the open indexes first and opens the file only on ErrIndexNotFound; any other
// result, success included, is final. After opening, the same search runs again to get the order.
Result FindOrOpenOrder(CursorAdapter* a, const char* path, const char* tag, uint16_t number, IndexOrder** order) {
  Result r = Ops(a).FindOrder(a->tableCursor, path, tag, number, order);
  if (r != ErrIndexNotFound) return r;
  r = Ops(a).OpenIndex(a->tableCursor, path, number, 0);
  // A file that is already open is no failure here: the second search decides, and still answers
  // ErrIndexNotFound if the tag is absent.
  if (r && r != ErrIndexAlreadyOpen) return r;
  return Ops(a).FindOrder(a->tableCursor, path, tag, number, order);
}

// An order left behind reads its whole tag again when it becomes active.
void ClearRange(IndexOrder* o) {
  if (o) o->ops->SetRange(o, 1, 0, 0, nullptr, 0, 0, 0, nullptr, 0);
}

// The pointer is cleared after freeing, so a second call does nothing.
void DropScratchRecord(CursorAdapter* a) {
  if (a->scratchRecord) EngineFree(a->scratchRecord);
  a->scratchRecord = nullptr;
}

}  // namespace

Result AdapterOpenIndexByName(CursorAdapter* a, const char* name, uint16_t indexNumber) {
  char path[kMaxPath + 1] = {};
  if (Result r = ExpandIndexName(a, name, path)) return r;
  return Ops(a).OpenIndex(a->tableCursor, path, indexNumber, 0);
}

// Expands the name just as AdapterOpenIndexByName does, so the same name leads to the same path
// for opening and closing.
Result AdapterCloseIndexByName(CursorAdapter* a, const char* name, uint16_t word) {
  char path[kMaxPath + 1] = {};
  if (Result r = ExpandIndexName(a, name, path)) return r;
  return Ops(a).CloseIndex(a->tableCursor, path, word);
}

// An index file, a number or a tag, any one of them, selects an order; with none given the cursor
// returns to natural order. On success the cursor handed out is this same adapter, not a new one;
// on failure it stays null.
Result AdapterSwitchOrder(CursorAdapter* a, const char* indexFile, const char* tag, uint16_t indexNumber,
                          uint16_t keepPosition, CursorAdapter** cursor) {
  if (cursor) *cursor = nullptr;
  // Keeping the position needs a current record, so it is checked before anything changes.
  // Whatever code GetRecord fails with, the caller sees ErrNoCurrentRecord.
  if (keepPosition && a->ops->GetRecord(a, 0, nullptr, nullptr)) return ErrNoCurrentRecord;
  // Saved now because SetActiveOrder replaces it.
  IndexOrder* old = a->activeOrder;
  Result r = 0;
  if (Given(indexFile) || indexNumber || Given(tag)) {
    char path[kMaxPath + 1] = {};
    if (Given(indexFile) && (r = ExpandIndexName(a, indexFile, path))) return r;
    IndexOrder* order = nullptr;
    if ((r = FindOrOpenOrder(a, Given(indexFile) ? path : nullptr, tag, indexNumber, &order))) return r;
    // Cleared only once the new order is found, so a wrong name or tag leaves the old order and
    // its range untouched. It also precedes positioning, which matters when the old and new order
    // are the same one.
    ClearRange(old);
    r = EnterOrder(a, order, keepPosition);
  } else {
    ClearRange(old);
    SetActiveOrder(a, nullptr);
    // With keepPosition the table cursor is simply left on its record.
    if (!keepPosition) r = a->ops->SetToBegin(a);
  }
  // Also runs when entering the order failed, since r is returned only afterwards.
  DropScratchRecord(a);
  if (r == 0 && cursor) *cursor = a;
  return r;
}

// Number 0 means the active order; any other number is looked up among the table's orders.
Result AdapterGetOneOrderDesc(CursorAdapter* a, uint16_t orderNumber, void* desc) {
  IndexOrder* order = a->activeOrder;
  if (orderNumber) {
    if (Result r = Ops(a).FindOrder(a->tableCursor, nullptr, nullptr, orderNumber, &order)) return r;
  } else if (!order) {
    // A null order must not go further: AdapterGetOrderDescs passes null to the same operation to
    // ask for the descriptions without naming an order.
    return ErrIndexNotFound;
  }
  return Ops(a).GetOrderDescs(a->tableCursor, order, desc);
}

Result AdapterSeek(CursorAdapter*, uint16_t, uint16_t, uint16_t, const void*) { return ErrNoActiveOrder; }
Result AdapterExtractKey(CursorAdapter*, const uint8_t*, uint8_t*, uint16_t) { return ErrNoActiveOrder; }
Result AdapterSetRange(CursorAdapter*, uint16_t, uint16_t, uint16_t, const void*, uint16_t, uint16_t, uint16_t,
                       const void*, uint16_t) {
  return ErrNoActiveOrder;
}
Result AdapterCompareWithKey(CursorAdapter*, const void*, const void*, uint16_t, int16_t*) { return ErrNoActiveOrder; }

Result AdapterGetRecordForKey(CursorAdapter*, uint16_t kind, uint16_t length, const void*, uint8_t*) {
  // The argument check comes before the missing order: kind 1 with length 4 gives
  // ErrInvalidParameter, kind 1 with length 0 gives ErrNoActiveOrder.
  if (kind == 1 && length) return ErrInvalidParameter;
  return ErrNoActiveOrder;
}

Result AdapterGetOrderPosition(CursorAdapter* a, const char* indexFile, const char* tag, uint16_t indexNumber,
                               uint16_t* position) {
  char path[kMaxPath + 1] = {};
  // Every expansion failure is reported as ErrBadIndexName, whereas opening and closing by name
  // pass the original code on.
  if (ExpandIndexName(a, indexFile, path)) return ErrBadIndexName;
  return Ops(a).GetOrderPosition(a->tableCursor, path, tag, indexNumber, position);
}

Result AdapterPackTable(CursorAdapter* a, uint16_t regenerateIndexes) {
  return Ops(a).PackTable(a->tableCursor, regenerateIndexes);
}

Result AdapterEmptyTable(CursorAdapter* a) { return Ops(a).EmptyTable(a->tableCursor); }

Result AdapterRegenerateIndexes(CursorAdapter* a, uint16_t* filterReferred) {
  Result r = Ops(a).RegenerateIndexes(a->tableCursor, filterReferred);
  // The filter bitmaps are rebuilt even when regeneration failed. The first failure wins:
  // ErrIndexDamaged followed by a successful rebuild still returns ErrIndexDamaged.
  Result rebuilt = Ops(a).RebuildFilterBitmap(a->tableCursor, kRebuildAllFilters);
  return r ? r : rebuilt;
}

Result AdapterGetOrderDescs(CursorAdapter* a, void* descs) {
  return Ops(a).GetOrderDescs(a->tableCursor, nullptr, descs);
}
