// The BLOB values of one record write: the BLOBs open on a caller's record (their markers stand
// in its memo, OLE and binary fields) are committed with the record, and the record to be
// stored gets the references they wrote. The steps, in order, for a record write through a
// cursor whose table has a memo file:
//   CheckRecordBlobs   before anything is changed;
//   CommitRecordBlobs  each open BLOB writes its value when it was edited;
//   PlaceRecordBlobs   after the record image was copied into the stored record;
//   FinishRecordBlobs  after the stored record was released, whether or not it was written.
// A reference can never be set by writing the field directly: a BLOB field without an open
// BLOB keeps the stored reference (blanks for a new record). The caller's markers stay in its
// record, so its BLOBs remain open after the write.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Finds the markers of record (in the caller's layout) and notes their slots per table field.
// stored is the record as the table holds it now, or null for a new record; an open BLOB whose
// field changed in the table since it was opened gives ErrBlobReferenceChanged.
Result CheckRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* stored);

// BlobCommit for every marked field, with the stored reference as the old one. The first
// failure is returned; nothing has then been stored.
Result CommitRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* stored);

// Writes the reference each BLOB field of record may hold into target (a physical record): the
// committed one, else the one in old (the stored record before the write), else blanks.
void PlaceRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* old, uint8_t* target);

// When the record was written, the slots take the stored references and the memo file gives
// back the old values that new ones replaced (unless the BLOB was opened in mode -1, for a new
// value); the first failure of that is returned. The noted slots are cleared either way.
Result FinishRecordBlobs(TableCursor* c, const uint8_t* old, bool written);
