// The order side of the adapter: while an order is active, the order-dependent slots send
// reading, moving, seeking, ranges and record changes to it, and the table-wide operations
// that rebuild indexes bring it back afterwards; the few order operations the adapter's own
// operations use.
#include "adapter/adapter_order.h"

#include <strings.h>

#include <cstring>

#include "abi/cursor_props.h"
#include "abi/index_keys.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_open.h"
#include "adapter/adapter_slots.h"
#include "cursor/index_order.h"
#include "storage/index/index_file.h"

namespace {

// Translation mode 1 is never in force; a block read refuses it.
constexpr uint16_t kRefusedTranslationMode = 1;

IndexOrder* Active(CursorAdapter* a) { return a->activeOrder; }
// Needs an active order. The functions below rely on being reachable through the adapter's table
// only while SetActiveOrder has one set.
const OrderOps& OrderOpsOf(CursorAdapter* a) { return *a->activeOrder->ops; }

// The names an order is found again by.
struct OrderNames {
  // These are copies and not pointers into the order, because the names must outlast it when an
  // operation closes its index.
  char path[kMaxPath + 1] = {};
  // An empty tag means that the order has none; the lookups then pass null in its place.
  char tag[kOrderTagNameSize] = {};
  uint16_t id = 0;
};

Result NamesOf(IndexOrder* o, OrderNames* names) {
  return o->ops->GetOrderNames(o, names->path, names->tag, &names->id);
}

// After an operation that rebuilds indexes: the saved order opened and found again, made
// active and put before its first key.
Result Reenter(CursorAdapter* a, const OrderNames& names) {
  TableCursor* c = a->tableCursor;
  Result r = Ops(a).OpenIndex(c, names.path, names.id, 0);
  // The operation may have left the index open, so that answer counts as success.
  if (r && r != ErrIndexAlreadyOpen) return r;
  IndexOrder* order = nullptr;
  if ((r = Ops(a).FindOrder(c, names.path, names.tag[0] ? names.tag : nullptr, 0, &order))) {
    // Without a found order the adapter is left in natural order, so no slot uses a missing order.
    SetActiveOrder(a, nullptr);
    return r;
  }
  SetActiveOrder(a, order);
  // Goes through the table just patched, so this is OrderBegin. The position held before the
  // operation is not restored.
  return a->ops->SetToBegin(a);
}

// Runs an operation in natural order and then returns to the order that was active. The names must
// be read before activeOrder is cleared, since they are all that is left to find the order by. If
// they can't be read, the operation doesn't run.
template <typename Operation>
Result KeepingOrder(CursorAdapter* a, Operation&& operation) {
  OrderNames names;
  if (Result r = NamesOf(Active(a), &names)) return r;
  // The order may be closed and opened afresh: the adapter does not hold on to it meanwhile.
  SetActiveOrder(a, nullptr);
  if (Result r = operation()) {
    // The order is brought back after a failure too, but the caller gets the operation's error and
    // not the result of this call.
    Reenter(a, names);
    return r;
  }
  // The operation has succeeded by now, so an error from here means only that the order could not
  // be entered again.
  return Reenter(a, names);
}

Result OrderCursorProps(CursorAdapter* a, CursorProps* record) {
  if (!record) return 0;
  // The table cursor fills the record first, because the order's values below must overwrite its
  // own. Its result is what the caller gets; the results of the two order queries are not looked
  // at.
  Result r = Ops(a).GetCursorProps(a->tableCursor, record);
  uint16_t keyLength = 0, entrySize = 0, bookmarkSize = 0;
  OrderOpsOf(a).GetKeyLayout(Active(a), &keyLength, &entrySize);
  OrderOpsOf(a).GetBookmarkSize(Active(a), &bookmarkSize);
  record->orderActive = 1;
  record->keyLayout = keyLength;
  record->bookmarkSize = bookmarkSize;
  record->bookmarkStable = 1;
  return r;
}

Result OrderNext(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return OrderOpsOf(a).GetNextRecord(Active(a), lock, buffer, recProps);
}

Result OrderPrior(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return OrderOpsOf(a).GetPriorRecord(Active(a), lock, buffer, recProps);
}

Result OrderRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return OrderOpsOf(a).GetRecord(Active(a), lock, buffer, recProps);
}

Result OrderRelative(CursorAdapter* a, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps, int32_t* moved) {
  return OrderOpsOf(a).GetRelativeRecord(Active(a), offset, lock, buffer, recProps, moved);
}

Result OrderInsert(CursorAdapter* a, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition, uint16_t* word) {
  if (!record) return ErrInvalidParameter;
  uint16_t one = 0;
  // The order gets a local word, so the caller may pass null for word; word is written only after
  // success.
  Result r = OrderOpsOf(a).InsertRecord(Active(a), lockAfter, record, keepPosition, &one);
  if (r) return r;
  if (word) *word = one;
  // The insert may have moved the table's change counter, so the stamp is read anew.
  TakeChangeStamp(a);
  return 0;
}

Result OrderDelete(CursorAdapter* a, uint8_t* before) {
  Result r = OrderOpsOf(a).DeleteRecord(Active(a), before);
  // The stamp is taken after a failure as well, unlike in OrderInsert and OrderModify, which
  // return before it.
  TakeChangeStamp(a);
  return r;
}

Result OrderModify(CursorAdapter* a, const uint8_t* record, uint16_t keepPosition, uint16_t releaseLock,
                   uint16_t* word) {
  if (!record) return ErrInvalidParameter;
  uint16_t keyChanged = 0;
  Result r = OrderOpsOf(a).ModifyRecord(Active(a), record, keepPosition, releaseLock, &keyChanged);
  if (r) return r;
  if (word) *word = 1;
  TakeChangeStamp(a);
  return 0;
}

Result OrderRecall(CursorAdapter* a) {
  Result r = OrderOpsOf(a).RecallRecord(Active(a));
  TakeChangeStamp(a);
  return r;
}

Result OrderBegin(CursorAdapter* a) { return OrderOpsOf(a).SetToBegin(Active(a)); }
Result OrderEnd(CursorAdapter* a) { return OrderOpsOf(a).SetToEnd(Active(a)); }

Result OrderGetBookmark(CursorAdapter* a, void* bookmark) {
  return OrderOpsOf(a).GetBookmark(Active(a), static_cast<uint8_t*>(bookmark));
}

Result OrderSetToBookmark(CursorAdapter* a, const void* bookmark) {
  return OrderOpsOf(a).SetToBookmark(Active(a), static_cast<const uint8_t*>(bookmark));
}

Result OrderCompareBookmarks(CursorAdapter* a, const void* first, const void* second, int16_t* result) {
  return OrderOpsOf(a).CompareBookmarks(Active(a), static_cast<const uint8_t*>(first),
                                        static_cast<const uint8_t*>(second), result);
}

// The index the active order reads cannot be closed under it.
Result OrderCloseIndexByName(CursorAdapter* a, const char* name, uint16_t word) {
  char path[kMaxPath + 1] = {};
  if (Result r = ExpandIndexName(a, name, path)) return r;
  OrderNames names;
  if (Result r = NamesOf(Active(a), &names)) return r;
  char key[kMaxPath + 1] = {};
  // The comparison uses the form IndexPathKey gives, or the expanded path when it gives none. Case
  // is ignored, so the active index is also recognised when its name is written in other letter
  // case.
  if (strcasecmp(names.path, IndexPathKey(path, key) ? key : path) == 0) return ErrIndexInUse;
  return Ops(a).CloseIndex(a->tableCursor, path, word);
}

Result OrderSeek(CursorAdapter* a, uint16_t mode, uint16_t keyGiven, uint16_t length, const void* keyOrRecord) {
  uint8_t key[kOrderKeyBuffer] = {};
  // Without keyGiven the argument is a record, and its key is built in the local buffer. The order
  // is then called the same way in both cases, with 1 for a given key. length is passed on
  // unchanged.
  if (!keyGiven) {
    uint16_t inFor = 0;
    const auto* record = static_cast<const uint8_t*>(keyOrRecord);
    if (Result r = Ops(a).BuildOrderKey(a->tableCursor, Active(a), record, key, &inFor, 0)) return r;
    keyOrRecord = key;
  }
  return OrderOpsOf(a).SetToKey(Active(a), mode, 1, length, keyOrRecord);
}

Result OrderExtractKey(CursorAdapter* a, const uint8_t* record, uint8_t* key, uint16_t) {
  if (!key) return ErrInvalidParameter;
  // A null record stands for the current one. This read has no buffer and only makes sure that
  // there is a current record; any failure becomes ErrNoCurrentRecord.
  if (!record && a->ops->GetRecord(a, 0, nullptr, nullptr)) return ErrNoCurrentRecord;
  uint16_t inFor = 0;
  if (Result r = Ops(a).BuildOrderKey(a->tableCursor, Active(a), record, key, &inFor, 0)) return r;
  // A build that succeeds but leaves inFor at zero is still reported as a failure, although key
  // may already have been written.
  return inFor ? Result{0} : Result{ErrKeyBuildFailed};
}

Result OrderSetRange(CursorAdapter* a, uint16_t keyGiven, uint16_t unused1, uint16_t lowLength, const void* low,
                     uint16_t lowInclusive, uint16_t unused2, uint16_t highLength, const void* high,
                     uint16_t highInclusive) {
  // Two buffers are needed because both keys must exist when SetRange is called.
  uint8_t lowKey[kOrderKeyBuffer] = {}, highKey[kOrderKeyBuffer] = {};
  if (!keyGiven) {
    uint16_t inFor = 0;
    // Each end is optional, and a null one stays null. With a low record and no high one, low
    // becomes lowKey and high reaches the order as null.
    if (low) {
      if (Result r =
              Ops(a).BuildOrderKey(a->tableCursor, Active(a), static_cast<const uint8_t*>(low), lowKey, &inFor, 0))
        return r;
      low = lowKey;
    }
    if (high) {
      if (Result r =
              Ops(a).BuildOrderKey(a->tableCursor, Active(a), static_cast<const uint8_t*>(high), highKey, &inFor, 0))
        return r;
      high = highKey;
    }
  }
  return OrderOpsOf(a).SetRange(Active(a), 1, unused1, lowLength, low, lowInclusive, unused2, highLength, high,
                                highInclusive);
}

Result OrderReadRecordBlock(CursorAdapter* a, uint32_t* count, uint8_t* buffer, uint16_t unused,
                            const uint32_t* recNos) {
  uint16_t mode = 0;
  // Only a mode that was read successfully can refuse the call; if the query fails, the block read
  // goes ahead.
  if (Ops(a).GetTranslationMode(a->tableCursor, &mode) == 0 && mode == kRefusedTranslationMode)
    return ErrNotSupportedHere;
  return OrderOpsOf(a).ReadRecordBlock(Active(a), count, buffer, unused, recNos);
}

Result OrderSetPendingStatus(CursorAdapter* a, uint16_t status) {
  return OrderOpsOf(a).SetPendingStatus(Active(a), status);
}

Result OrderPackTable(CursorAdapter* a, uint16_t regenerateIndexes) {
  // While an order is active, a pack has to rebuild the indexes too. The check comes before
  // KeepingOrder, so a refused call leaves order and position as they were.
  if (!regenerateIndexes) return ErrInvalidParameter;
  // Calls the natural function directly; by then KeepingOrder has cleared activeOrder.
  // OrderEmptyTable and OrderRegenerateIndexes work the same way.
  return KeepingOrder(a, [&] { return AdapterPackTable(a, regenerateIndexes); });
}

Result OrderEmptyTable(CursorAdapter* a) {
  return KeepingOrder(a, [&] { return AdapterEmptyTable(a); });
}

Result OrderRegenerateIndexes(CursorAdapter* a, uint16_t* filterReferred) {
  return KeepingOrder(a, [&] { return AdapterRegenerateIndexes(a, filterReferred); });
}

// A new index that names the active order's own file and tag replaces it only in kind 5.
Result OrderAddIndex(CursorAdapter* a, uint16_t perform, uint16_t kind, const void* desc, void* pointer,
                     CursorAdapter* source, uint32_t unused) {
  if (!desc) return ErrInvalidParameter;
  const auto* d = static_cast<const uint8_t*>(desc);
  char path[kIndexDescPathSize] = {};
  // One byte longer than the field in the descriptor, so a name that fills the whole field still
  // ends in a zero.
  char tag[kIndexDescTagNameSize + 1] = {};
  std::memcpy(tag, d + kIndexDescTagName, kIndexDescTagNameSize);
  uint16_t match = 0;
  char key[kMaxPath + 1] = {};
  // If the path can't be worked out, match stays 0 and the index is added as one that isn't the
  // active order's.
  if (DescribedIndexPath(a, d, path) == 0 && IndexPathKey(path, key))
    OrderOpsOf(a).MatchesName(Active(a), 0, key, tag[0] ? tag : nullptr, &match);
  constexpr uint16_t kReplaceKind = 5;
  // With a match, kind 5 goes on to KeepingOrder below and any other kind ends here. Without a
  // match, any kind is added directly and the active order stays in place.
  if (match && kind != kReplaceKind) return ErrIndexInUse;
  if (!match) return AdapterAddIndex(a, perform, kind, desc, pointer, source, unused);
  return KeepingOrder(a, [&] { return AdapterAddIndex(a, perform, kind, desc, pointer, source, unused); });
}

Result OrderCompareWithKey(CursorAdapter* a, const void* key, const void* other, uint16_t length, int16_t* sign) {
  return OrderOpsOf(a).CompareWithKey(Active(a), static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(other),
                                      length, sign);
}

Result OrderGetRecordForKey(CursorAdapter* a, uint16_t kind, uint16_t length, const void* keyOrRecord,
                            uint8_t* buffer) {
  // Kind 1 is accepted only with length 0; other kinds pass their length to the order.
  if (kind == 1 && length) return ErrInvalidParameter;
  return OrderOpsOf(a).GetRecordForKey(Active(a), kind, length, keyOrRecord, buffer);
}

// Inserting in front of the current record is a natural-order operation.
Result InsertAtNeedsNaturalOrder(CursorAdapter*, uint16_t, const uint8_t* record) {
  // Fails in either case; the code only tells a missing record from the wrong order.
  return record ? ErrInvalidState : ErrInvalidParameter;
}

Result OrderCountRecords(CursorAdapter* a, uint32_t* count) { return OrderOpsOf(a).CountRecords(Active(a), count); }

}  // namespace

// A source for ApplyOrderSlots, not a table to call through: AdapterOps{} leaves the slots not set
// here null. Every name in ORDER_DEPENDENT_SLOTS must be assigned here.
const AdapterOps kAdapterOrderSlots = [] {
  AdapterOps ops{};
  ops.GetCursorProps = OrderCursorProps;
  ops.GetNextRecord = OrderNext;
  ops.GetPriorRecord = OrderPrior;
  ops.GetRecord = OrderRecord;
  ops.GetRelativeRecord = OrderRelative;
  ops.InsertRecord = OrderInsert;
  ops.DeleteRecord = OrderDelete;
  ops.ModifyRecord = OrderModify;
  ops.SetToBegin = OrderBegin;
  ops.SetToEnd = OrderEnd;
  ops.GetBookmark = OrderGetBookmark;
  ops.SetToBookmark = OrderSetToBookmark;
  ops.CompareBookmarks = OrderCompareBookmarks;
  ops.CloseIndexByName = OrderCloseIndexByName;
  // The same function as in the template, so patching leaves this slot unchanged.
  ops.SwitchOrder = AdapterSwitchOrder;
  ops.Seek = OrderSeek;
  ops.ExtractKey = OrderExtractKey;
  ops.SetRange = OrderSetRange;
  ops.ReadRecordBlock = OrderReadRecordBlock;
  ops.SetPendingStatus = OrderSetPendingStatus;
  ops.PackTable = OrderPackTable;
  ops.EmptyTable = OrderEmptyTable;
  ops.RegenerateIndexes = OrderRegenerateIndexes;
  ops.AddIndex = OrderAddIndex;
  ops.CompareWithKey = OrderCompareWithKey;
  ops.GetRecordForKey = OrderGetRecordForKey;
  ops.RecallRecord = OrderRecall;
  ops.InsertRecordAt = InsertAtNeedsNaturalOrder;
  ops.CountRecords = OrderCountRecords;
  return ops;
}();

Result OrderGetBookmarkSize(IndexOrder* order, uint16_t* size) { return order->ops->GetBookmarkSize(order, size); }

Result OrderMoveRelative(IndexOrder* order, int16_t count, int16_t* moved) {
  return order->ops->MoveRelative(order, count, moved);
}

Result OrderSetToPositionKey(IndexOrder* order, const uint8_t* key, uint32_t recNo) {
  return order->ops->SetToPositionKey(order, key, recNo);
}

Result OrderSetToBegin(IndexOrder* order) { return order->ops->SetToBegin(order); }

Result OrderGetPositionKey(IndexOrder* order, uint8_t* key, uint32_t* recNo) {
  return order->ops->GetPositionKey(order, key, recNo);
}

// Compares by name and not by pointer, because the two orders may belong to different table
// cursors and so be separate objects.
Result OrderMatchesOrder(IndexOrder* order, IndexOrder* other, uint16_t* match) {
  OrderNames names;
  if (Result r = NamesOf(other, &names)) return r;
  return order->ops->MatchesName(order, 0, names.path, names.tag[0] ? names.tag : nullptr, match);
}

// Doesn't open the index: cursor must already have it open for FindOrder to succeed. If only
// CopyPosition fails, *order is already set, so the caller has to go by the result. AdapterClone
// uses a local pointer and closes the cloned cursor on any error.
Result OrderFindCopy(TableCursor* cursor, IndexOrder* other, IndexOrder** order) {
  OrderNames names;
  if (Result r = NamesOf(other, &names)) return r;
  if (Result r = cursor->ops->FindOrder(cursor, names.path, names.tag[0] ? names.tag : nullptr, 0, order)) return r;
  return (*order)->ops->CopyPosition(*order, other);
}
