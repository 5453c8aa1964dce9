// New records through a cursor: a blank record in the caller's layout, and the append of a
// record under the table's append locks, with the BLOBs open on the caller's record committed
// with it and its key put into every open index order.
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
