// Changing a stored record through a cursor: the caller's record image replaces the stored one
// under the record's lock, with the BLOBs open on the caller's record committed with it and
// every open index order kept up to date.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 90. recNo 0 is the current record. The record is locked for the change when the file is
// shared (a lock the caller holds already is kept) and unlocked afterwards when the change took
// the lock or releaseLock is set. ErrBeginOfTable / ErrEndOfTable for a number before the first
// or past the last record (the cursor moves there); ErrRecordDeleted for a deleted record while
// deleted records are hidden; ErrNoTableRight without the modify and read rights; the codes of
// a key that cannot be built. Each order whose key of the record changes gets the new key
// (keepPosition is handed to it); the cursor stands on the changed record afterwards. After a
// failure the stored record and its keys are as they were.
Result CursorModifyRecord(TableCursor* c, uint32_t recNo, const uint8_t* record, uint16_t keepPosition,
                          uint16_t releaseLock);
