// Changing a stored record through a cursor: the caller's record image replaces the stored one
// under the record's lock, with the BLOBs open on the caller's record committed with it.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 90. recNo 0 is the current record. The record is locked for the change when the file is
// shared (a lock the caller holds already is kept) and unlocked afterwards when the change took
// the lock or releaseLock is set. ErrBeginOfTable / ErrEndOfTable for a number before the first
// or past the last record (the cursor moves there); ErrRecordDeleted for a deleted record while
// deleted records are hidden; ErrNoTableRight without the modify and read rights. After a
// failure the stored record is unchanged. A cursor with open index orders answers
// ErrNotSupported: their keys are not kept up to date by this change. keepPosition concerns
// the orders only: the cursor stands on the changed record afterwards.
Result CursorModifyRecord(TableCursor* c, uint32_t recNo, const uint8_t* record, uint16_t keepPosition,
                          uint16_t releaseLock);
