// Moving a table cursor through its table in record-number order and delivering records:
// the position (a record number, or before the first / after the last record, possibly on a
// crack), the movement operations, bookmarks, counts and block reads. Every read goes through
// one checked read that applies soft delete, the filters and the read right. The operations
// stand in the CursorOps template under the slot numbers of cursor_ops.h.
#pragma once
#include <cstdint>

#include "abi/cursor_props.h"
#include "cursor/table_cursor.h"

// A position as it stands: pendingStatus, then currentRecNo.
#pragma pack(push, 1)
struct Bookmark {
  uint16_t pendingStatus;
  uint32_t recNo;
};
#pragma pack(pop)
static_assert(sizeof(Bookmark) == 6);

Result GetNextRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps);   // 2
Result GetPriorRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps);  // 3
// The record under the cursor; the position does not change.
Result GetRecord(TableCursor* c, uint16_t lock, uint8_t* buffer, void* recProps);  // 4
// Moves by offset visible records; moved (may be null) gets the steps made, signed.
Result GetRelativeRecord(TableCursor* c, int32_t offset, uint16_t lock, uint8_t* buffer, void* recProps,
                         int32_t* moved);  // 5
// Counts the steps to the record offset away and delivers it, then returns to where it was.
Result MoveRelative(TableCursor* c, int16_t offset, uint8_t* buffer, int16_t* moved);                       // 79
Result GetRecordAt(TableCursor* c, const uint32_t* recNo, uint16_t lock, uint8_t* buffer, void* recProps);  // 21
// Positions on recNo without any check of the record; image (may be null) gets the cached record.
Result SetToRecNo(TableCursor* c, uint32_t recNo, uint8_t** image);  // 72

Result SetToBegin(TableCursor* c);  // 10
Result SetToEnd(TableCursor* c);    // 11
// Takes source's position; ErrDifferentTables when source is on another file.
Result SetToCursor(TableCursor* c, TableCursor* source);     // 12
Result GetBookmark(TableCursor* c, void* bookmark);          // 13
Result SetToBookmark(TableCursor* c, const void* bookmark);  // 14
// -1, 0 or 1 as the first bookmark's record number is below, equal to or above the second's.
Result CompareBookmarks(TableCursor* c, const void* first, const void* second, int16_t* result);  // 15
Result GetRecNo(TableCursor* c, uint32_t* recNo);                                                 // 68
// A non-zero status puts the cursor on a crack before its record; 0 takes it off.
Result SetPendingStatus(TableCursor* c, uint16_t status);  // 62

// Records in the header, deleted ones included.
Result GetRecordCount(TableCursor* c, uint32_t* count);  // 22
// Records this cursor would deliver.
Result CountVisibleRecords(TableCursor* c, uint32_t* count);  // 104
// Reads up to *count visible records after the position into buffer, one image after the
// other; *count gets the number delivered. recNos must be null.
Result ReadRecordBlock(TableCursor* c, uint32_t* count, uint8_t* buffer, uint16_t unused,
                       const uint32_t* recNos);  // 54
// Makes the next reads see what other programs changed.
Result RereadTable(TableCursor* c);  // 48
