// Reading and moving in natural order: the TableCursor's own operations.
#include "adapter/adapter_forward.h"
#include "adapter/adapter_slots.h"

namespace {
// Translation mode 1 is never in force; a block read refuses it.
constexpr uint16_t kRefusedTranslationMode = 1;
}  // namespace

// As in the other plain reads here, the adapter is unwrapped to its TableCursor and that cursor's
// result goes back unchanged. No change stamp is taken, so a change made elsewhere can still be
// reported by a later reread.
Result AdapterGetNextRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return Ops(a).GetNextRecord(a->tableCursor, lock, buffer, recProps);
}

Result AdapterGetPriorRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return Ops(a).GetPriorRecord(a->tableCursor, lock, buffer, recProps);
}

Result AdapterGetRecord(CursorAdapter* a, uint16_t lock, uint8_t* buffer, void* recProps) {
  return Ops(a).GetRecord(a->tableCursor, lock, buffer, recProps);
}

Result AdapterGetRelativeRecord(CursorAdapter* a, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                                int32_t* moved) {
  return Ops(a).GetRelativeRecord(a->tableCursor, offset, lock, buffer, recProps, moved);
}

Result AdapterSetToBegin(CursorAdapter* a) { return Ops(a).SetToBegin(a->tableCursor); }
Result AdapterSetToEnd(CursorAdapter* a) { return Ops(a).SetToEnd(a->tableCursor); }

Result AdapterGetBookmark(CursorAdapter* a, void* bookmark) { return Ops(a).GetBookmark(a->tableCursor, bookmark); }

Result AdapterSetToBookmark(CursorAdapter* a, const void* bookmark) {
  return Ops(a).SetToBookmark(a->tableCursor, bookmark);
}

Result AdapterCompareBookmarks(CursorAdapter* a, const void* first, const void* second, int16_t* result) {
  return Ops(a).CompareBookmarks(a->tableCursor, first, second, result);
}

// The mode is checked before the block read starts, so a refusal leaves count and buffer as the
// caller passed them.
Result AdapterReadRecordBlock(CursorAdapter* a, uint32_t* count, uint8_t* buffer, uint16_t unused,
                              const uint32_t* recNos) {
  uint16_t mode = 0;
  // Only a successful query that answers mode 1 refuses the read. When the query itself fails, the
  // read still goes ahead and its own result is what the caller sees.
  if (Ops(a).GetTranslationMode(a->tableCursor, &mode) == 0 && mode == kRefusedTranslationMode)
    return ErrNotSupportedHere;
  return Ops(a).ReadRecordBlock(a->tableCursor, count, buffer, unused, recNos);
}

Result AdapterSetPendingStatus(CursorAdapter* a, uint16_t status) {
  return Ops(a).SetPendingStatus(a->tableCursor, status);
}

// This goes through the adapter's own operation table and not straight to the TableCursor, so it
// runs whichever GetRecord that table holds at the moment. Lock 0 and the null pointers mean that
// the caller gets nothing but the result.
Result AdapterRefreshRecord(CursorAdapter* a) { return a->ops->GetRecord(a, 0, nullptr, nullptr); }

Result AdapterCountRecords(CursorAdapter* a, uint32_t* count) {
  return Ops(a).CountVisibleRecords(a->tableCursor, count);
}
