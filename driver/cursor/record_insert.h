// New records through a cursor: a blank record in the caller's layout, the append of a record
// under the table's append locks, with the BLOBs open on the caller's record committed with it
// and its key put into every open index order, and the insertion of a record at a place of a
// table held exclusively.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 6: blanks over the caller's record (the mapped record with a field map).
Result CursorInitRecord(TableCursor* c, uint8_t* record);

// Slot 7. The guard and the mark lock are held around the append, so that no other client or
// program appends or takes a record lock meanwhile; the new record is locked at once (no wait)
// and stays locked when lockAfter is set. ErrNoTableRight without the insert right; the codes
// of a key that cannot be built. A failure leaves the table's record count and every index as
// they were. Unless keepPosition, the cursor stands on the new record afterwards.
Result CursorInsertRecord(TableCursor* c, uint16_t lockAfter, const uint8_t* record, uint16_t keepPosition);

// Slot 55: *count new records from records (one after the other in the caller's layout, or,
// with indexes, records is an array of record pointers and record i is records[indexes[i]]).
// With open orders, a field map or rights each is inserted on its own; otherwise the block
// goes to the file in one piece under the append locks, without record locks or lock-field
// stamps, and with memo fields as the caller gives them. *count gets the records written; the
// cursor stands on the last. ErrNoTableRight without the modify and insert rights.
Result WriteRecordBlock(TableCursor* c, uint32_t* count, const uint8_t* records, const uint16_t* indexes);

// Slot 95: inserts the record in front of the current record (at the end when the cursor stands
// after the last, at the start before the first), moving the following records up by one
// record number; the cursor stands on it afterwards. The table must be open exclusively
// (ErrExclusiveNeeded) by this cursor alone (ErrTableShared), and the tags of its orders too
// (ErrTableShared); every index open on the cursor is built again afterwards, whose result is
// returned. A failure before the record is written moves the records back.
Result CursorInsertRecordAt(TableCursor* c, uint16_t unused, const uint8_t* record);
