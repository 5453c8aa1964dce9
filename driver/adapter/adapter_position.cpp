// Positioning the adapter: on another cursor's record, on a record number, and the move check
// that measures how far the cursor could move without moving it.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "abi/cursor_props.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_order.h"
#include "adapter/adapter_slots.h"
#include "engine/binding.h"

namespace {

// A record number that an order may fail to find by its key when another user changes the
// index meanwhile; each failure rereads the table before the next try.
constexpr int kPositionAttempts = 15;

Result BookmarkSize(CursorAdapter* a, uint16_t* size) {
  if (a->activeOrder) return OrderGetBookmarkSize(a->activeOrder, size);
  *size = Ops(a).GetBookmarkSize(a->tableCursor);
  return 0;
}

Result TablePath(CursorAdapter* a, char* out) {
  uint16_t returned = 0;
  return Ops(a).GetProp(a->tableCursor, kPropFullPath, kMaxPath + 1, out, &returned);
}

// Both read in natural order, or both in the same order of the same index.
Result SameOrdering(CursorAdapter* a, CursorAdapter* root, bool* same) {
  *same = !a->activeOrder && !root->activeOrder;
  if (!a->activeOrder || !root->activeOrder) return 0;
  uint16_t match = 0;
  Result r = OrderMatchesOrder(a->activeOrder, root->activeOrder, &match);
  *same = match != 0;
  return r;
}

Result TakeBookmarkOf(CursorAdapter* a, CursorAdapter* root) {
  uint16_t size = 0;
  if (Result r = BookmarkSize(root, &size)) return r;
  void* bookmark = EngineAlloc(size ? size : 1);
  if (!bookmark) return ErrNoMemory;
  Result r = root->ops->GetBookmark(root, bookmark);
  if (r == 0) r = a->ops->SetToBookmark(a, bookmark);
  EngineFree(bookmark);
  return r;
}

Result RecNoOf(CursorAdapter* a, uint32_t* recNo) {
  if (!a->activeOrder) return Ops(a).GetRecNo(a->tableCursor, recNo);
  uint8_t key[kOrderKeyBuffer];
  return OrderGetPositionKey(a->activeOrder, key, recNo);
}

// Puts the active order on the key of record recNo, where the TableCursor already stands.
Result PositionOrderOn(CursorAdapter* a, uint32_t recNo) {
  uint8_t key[kOrderKeyBuffer] = {};
  uint16_t inFor = 0;
  if (Result r = Ops(a).BuildOrderKey(a->tableCursor, a->activeOrder, nullptr, key, &inFor, recNo)) return r;
  return OrderSetToPositionKey(a->activeOrder, key, recNo);
}

// Moves by count and back; *passed receives how many records the move passed.
Result MeasureMove(CursorAdapter* a, int16_t count, int16_t* passed) {
  if (!a->scratchRecord) {
    uint16_t size = 0;
    if (Result r = BookmarkSize(a, &size)) return r;
    a->scratchRecord = static_cast<uint8_t*>(EngineAllocZeroed(1, size ? size : 1));
    if (!a->scratchRecord) return ErrNoMemory;
  }
  if (Result r = a->ops->GetBookmark(a, a->scratchRecord)) return r;
  int16_t moved = 0;
  // Running into either end is what the check measures, not a failure.
  if (a->activeOrder)
    OrderMoveRelative(a->activeOrder, count, &moved);
  else
    Ops(a).MoveRelative(a->tableCursor, count, nullptr, &moved);
  Result r = a->ops->SetToBookmark(a, a->scratchRecord);
  *passed = static_cast<int16_t>(std::abs(moved));
  return r;
}

}  // namespace

Result AdapterSetToCursor(CursorAdapter* a, CursorAdapter* other) {
  if (!other) return ErrInvalidParameter;
  CursorAdapter* root = RootCursor(other);
  char here[kMaxPath + 1] = {};
  char there[kMaxPath + 1] = {};
  if (Result r = TablePath(a, here)) return r;
  if (Result r = TablePath(root, there)) return r;
  if (std::strcmp(here, there) != 0) return ErrDifferentTables;
  bool same = false;
  if (Result r = SameOrdering(a, root, &same)) return r;
  if (same) return TakeBookmarkOf(a, root);
  if (root->ops->GetRecord(root, 0, nullptr, nullptr)) return ErrNoCurrentRecord;
  uint32_t recNo = 0;
  if (Result r = RecNoOf(root, &recNo)) return r;
  if (Result r = Ops(a).SetToRecNo(a->tableCursor, recNo, nullptr)) return r;
  if (a->activeOrder)
    if (Result r = PositionOrderOn(a, recNo)) return r;
  return a->ops->GetRecord(a, 0, nullptr, nullptr);
}

Result AdapterMoveCheck(CursorAdapter* a, int16_t* backward, int16_t* forward) {
  struct Step {
    int16_t* count;
    int sign;
  };
  for (Step s : {Step{backward, -1}, Step{forward, 1}}) {
    if (!s.count || *s.count == 0) continue;
    // At most 32767 records either way, so that the negated count fits.
    int16_t wanted = *s.count == INT16_MIN ? INT16_MAX : static_cast<int16_t>(std::abs(*s.count));
    int16_t passed = 0;
    if (Result r = MeasureMove(a, static_cast<int16_t>(s.sign * wanted), &passed)) return r;
    if (passed < wanted) *s.count = static_cast<int16_t>(*s.count < 0 ? -passed : passed);
  }
  return 0;
}

Result AdapterGoToRecNo(CursorAdapter* a, uint32_t recNo) {
  Result r = Ops(a).SetToRecNo(a->tableCursor, recNo, nullptr);
  if (r || !a->activeOrder) return r;
  for (int attempt = 0; attempt < kPositionAttempts; ++attempt) {
    uint8_t key[kOrderKeyBuffer] = {};
    uint16_t inFor = 0;
    if ((r = Ops(a).BuildOrderKey(a->tableCursor, a->activeOrder, nullptr, key, &inFor, recNo))) return r;
    if ((r = OrderSetToPositionKey(a->activeOrder, key, recNo)) == 0) break;
    Ops(a).RereadTable(a->tableCursor);
  }
  return r;
}
