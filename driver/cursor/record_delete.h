// Marking a stored record deleted and taking the mark away again (recall), under the record's
// lock, with the lock field stamped and every open index order kept up to date (a key or FOR
// condition may ask DELETED()).
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 91. recNo 0 is the current record. before (may be null) receives the record as it was,
// in the caller's layout. ErrRecordDeleted for a record already deleted while deleted records
// are hidden; ErrNoTableRight without the delete right. With deleted records hidden, a lock the
// caller held on the record ends with its deletion.
Result CursorDeleteRecord(TableCursor* c, uint32_t recNo, uint8_t* before);

// Slot 94. ErrInvalidState for a record that is not deleted, or while deleted records are
// hidden; ErrNoTableRight without the delete right.
Result CursorRecallRecord(TableCursor* c, uint32_t recNo);
