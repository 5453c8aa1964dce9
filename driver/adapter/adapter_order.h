// What the adapter asks of an index order: the order variants of its order-dependent slots,
// which send reading, moving, seeking, ranges and record changes to the active order, and the
// few order operations the adapter's own operations use.
#pragma once
#include <cstdint>

#include "abi/adapter_ops.h"
#include "storage/index/tag_key.h"

struct IndexOrder;

// The slots whose work depends on the reading order; the rest of the table is the same in
// both orders.
#define ORDER_DEPENDENT_SLOTS(X)                                                                                      \
  X(GetCursorProps)                                                                                                   \
  X(GetNextRecord)                                                                                                    \
  X(GetPriorRecord) X(GetRecord) X(GetRelativeRecord) X(InsertRecord) X(DeleteRecord) X(ModifyRecord) X(SetToBegin)   \
      X(SetToEnd) X(GetBookmark) X(SetToBookmark) X(CompareBookmarks) X(CloseIndexByName) X(SwitchOrder) X(Seek)      \
          X(ExtractKey) X(SetRange) X(ReadRecordBlock) X(SetPendingStatus) X(PackTable) X(EmptyTable)                 \
              X(RegenerateIndexes) X(AddIndex) X(CompareWithKey) X(GetRecordForKey) X(RecallRecord) X(InsertRecordAt) \
                  X(CountRecords)

// The order variants of those slots, which ApplyOrderSlots patches in.
extern const AdapterOps kAdapterOrderSlots;

Result OrderGetBookmarkSize(IndexOrder* order, uint16_t* size);
Result OrderMoveRelative(IndexOrder* order, int16_t count, int16_t* moved);
Result OrderSetToPositionKey(IndexOrder* order, const uint8_t* key, uint32_t recNo);
Result OrderSetToBegin(IndexOrder* order);
Result OrderGetPositionKey(IndexOrder* order, uint8_t* key, uint32_t* recNo);
// 1 in *match when both orders read the same index file and tag.
Result OrderMatchesOrder(IndexOrder* order, IndexOrder* other, uint16_t* match);
// Finds other's order in cursor and lets it take other's position.
Result OrderFindCopy(TableCursor* cursor, IndexOrder* other, IndexOrder** order);

// The buffer an order key is built into. It holds every key only because tags refuse longer
// keys when they are opened.
constexpr uint16_t kOrderKeyBuffer = 104;
static_assert(kOrderKeyBuffer >= kMaxKeyLength);
