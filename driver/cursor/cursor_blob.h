// The cursor's BLOB slots: opening a BLOB on a memo, OLE or binary field of a caller's record,
// its size, reading, writing and shortening it, closing one or all. While a BLOB is open the
// field's 10 bytes hold a marker naming the cursor's BLOB slot; closing puts the reference back.
// Edits stay in the BLOB until the record is written (record_blobs.h). Field numbers are read
// as signed: -k names table field k at its physical offset.
#pragma once
#include "cursor/table_cursor.h"

bool IsBlobType(uint16_t physicalType);
// The slot the marker in a field's 10 bytes names, or 0 when they hold no marker of an open
// BLOB of this cursor (a stale or copied marker names none).
uint16_t BlobMarkerSlot(const TableCursor* c, const uint8_t* bytes);

Result CursorOpenBlob(TableCursor* c, uint8_t* record, uint16_t field, uint16_t mode);      // 35
Result CursorGetBlobSize(TableCursor* c, uint8_t* record, uint16_t field, uint32_t* size);  // 36
Result CursorGetBlob(TableCursor* c, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length, void* buffer,
                     uint32_t* count);  // 37
// The writers need the modify and read rights and full rights on the field.
Result CursorPutBlob(TableCursor* c, uint8_t* record, uint16_t field, uint32_t offset, uint32_t length,
                     const void* buffer);                                                     // 38
Result CursorTruncateBlob(TableCursor* c, uint8_t* record, uint16_t field, uint32_t length);  // 39
// field 0 closes every BLOB that is open in the record.
Result CursorFreeBlob(TableCursor* c, uint8_t* record, uint16_t field);  // 40
// Closes every open slot; callers' records are not touched.
Result CursorCloseAllBlobs(TableCursor* c);  // 41
