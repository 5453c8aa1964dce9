// Keeping a cursor's index orders up to date when it writes a record. A change computes, for
// every open order, the key of the record as the table holds it and as it is going to hold it;
// the orders whose key (or FOR answer) differs begin an update, which takes their index file's
// lock, and are marked changed. Their keys are then replaced, and once the record is written
// (or the change given up) the updates end. A key that cannot be built fails the change before
// anything is written, so that no index keeps a key its record no longer has.
//
// The steps, in order, for a record n:
//   BeginKeyChanges   both images complete (old null for a new record);
//   ApplyKeyChanges   before the record is written;
//   UndoKeyChanges    only when the record is not written after all;
//   EndKeyChanges     always, after the record was released.
// After a written record the orders' changed flags stay set (an order reports them); the next
// change sets them afresh.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Computes the old and new key of every order and begins the update of those whose key
// differs. old is the stored record (null for a new record), now the record as it will be
// stored; both are physical images. A failure ends the updates already begun.
Result BeginKeyChanges(TableCursor* c, uint32_t n, const uint8_t* old, const uint8_t* now);

// Puts the new keys of the changed orders into their tags (a new record's key is inserted, a
// changed record's key replaced) and writes their index files back. keepPosition is handed to
// the orders. A failure puts back the keys of the orders already changed; an order whose tag
// could not follow is marked out of date in its index file (its rebuild flag), so that its
// keys are not trusted until the index is rebuilt.
Result ApplyKeyChanges(TableCursor* c, uint32_t n, uint16_t keepPosition, bool newRecord);

// Gives every changed order its old key back, after ApplyKeyChanges succeeded but the record
// could not be written; an order that cannot take it back is marked out of date.
void UndoKeyChanges(TableCursor* c, uint32_t n, bool newRecord);

// Ends the update of every changed order (its tag is written back and its lock given up);
// the first failure is returned. When the record was not written the changed flags are
// cleared.
Result EndKeyChanges(TableCursor* c, bool written);

// Marks every open order's index out of date (its rebuild flag) and writes it back: after the
// table failed to reach its file, its indexes may hold keys of records it lost.
void SuspendOrders(TableCursor* c);
