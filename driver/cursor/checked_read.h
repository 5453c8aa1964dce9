// The single checked read every movement uses, and the pieces the movements share: the bounds
// check against the record count (re-read once from the header before a record counts as
// beyond the end) and the step to the next or prior candidate record.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Reads record n for the cursor: locks it first when lock is set; fails with ErrRecordDeleted
// when it is marked deleted and deleted records are hidden, with ErrRecordFiltered when a
// filter rejects it, with ErrEndOfTable (and the cursor on a crack) when a filter callback
// stops the walk, and with ErrEndOfTable (the cursor where it was) when the file ends before
// record n. inSet: the cursor's set already says n passes. buffer and deleted may be null.
Result CheckedRead(TableCursor* c, uint32_t n, bool inSet, uint16_t lock, uint8_t* buffer, uint16_t* deleted);

// Whether record n lies beyond the table's end: n above the cached count is checked again
// after the count is re-read from the header. A failed re-read is returned.
Result BeyondEnd(TableCursor* c, uint32_t n, bool* beyond);

// The record count after a re-read from the header; when it grew, the file's cached blocks are
// forgotten so that the new records are read from the file.
Result FreshRecordCount(TableCursor* c, uint32_t* count);

// Moves currentRecNo to the next (forward) or prior candidate: the neighbour record, or the
// next or prior member of the cursor's set, in which case *inSet is true. Records above the
// set's highest are candidates one by one; a stale set is rebuilt and the step is a plain one.
// Without a further member the cursor goes after the last record (forward) or before the first
// and the set's answer is returned.
Result Advance(TableCursor* c, bool forward, bool* inSet);

// What the cursor's set says of record n before it is read: ErrNoCurrentRecord when the set
// leaves it out; *inSet when the set holds it. A stale set is rebuilt first; a record the set
// does not cover is left to the filters.
Result TestCursorSet(TableCursor* c, uint32_t n, bool* inSet);

// True when every record is a candidate: deleted records are visible and no filter is installed.
inline bool IsSimpleWalk(const TableCursor* c) { return c->includeDeleted && !c->filterState; }

// The deleted flag of a record that was not read.
constexpr uint16_t kDeletedUnknown = 0xFFFF;

// Fills the record properties when asked for: record number and zeros always, the deleted flag
// only when the record was read (not kDeletedUnknown).
void FillRecordProps(void* recProps, uint32_t n, uint16_t deleted);

// Size of one record as the caller receives it: the mapped record with a field map, else the
// physical record.
uint16_t CallerRecordSize(const TableCursor* c);
