// The cursor's BLOB slots on the read side: opening a BLOB on a memo, OLE or binary field of a
// caller's record, its size, reading it, closing one or all. While a BLOB is open the field's
// 10 bytes hold a marker naming the cursor's BLOB slot; closing puts the reference back.
// Field numbers are read as signed: -k names table field k at its physical offset.
#pragma once
#include "cursor/table_cursor.h"

Result CursorOpenBlob(TableCursor* c, uint8_t* record, uint16_t field, uint16_t mode);      // 35
Result CursorGetBlobSize(TableCursor* c, uint8_t* record, uint16_t field, uint32_t* size);  // 36
Result CursorGetBlob(TableCursor* c, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length, void* buffer,
                     uint32_t* count);  // 37
// field 0 closes every BLOB that is open in the record.
Result CursorFreeBlob(TableCursor* c, uint8_t* record, uint16_t field);  // 40
// Closes every open slot; callers' records are not touched.
Result CursorCloseAllBlobs(TableCursor* c);  // 41
