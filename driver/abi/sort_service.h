// The engine's sort service (EngineSortTable): the parameter block the driver hands over to
// sort the key table of an index build in place. The sort reads the source cursor's entries
// through its CursorOps slots (abi/cursor_ops.h) and writes them, ordered, to the destination
// cursor through WriteRecordBlock:
//   10 SetToBegin; 22 GetRecordCount (a size hint); 0 GetCursorProps (the field count) and
//   1 GetFieldDescs (each sort field's offset and length); 71 GetRecordSize (the entry size);
//   81 GetFieldCompare (kind 0: the field's routine, or unsigned bytes when useDefault is 1);
//   54 ReadRecordBlock until ErrEndOfTable, whose count may still carry entries;
//   55 WriteRecordBlock, the first failure of which ends the sort and is its result.
// Each block moved through slots 54 and 55 holds at most kSortMaxBlockBytes.
#pragma once
#include <cstddef>
#include <cstdint>

struct TableCursor;

// One side of the sort: the key table's cursor, the database it was opened through, and the
// driver's callback routine, which does nothing; the sort never calls it.
struct SortTableDesc {
  TableCursor* cursor;
  void* database;
  void* callback;
};

constexpr size_t kSortMaxFields = 4;
constexpr size_t kSortMaxBlockBytes = 65536;

// Zero-filled but for the two descriptions and the fields. Entries are ordered by the first
// field, ties by the next, and so on; entries equal in every field keep their input order.
struct SortParameters {
  SortTableDesc source;
  SortTableDesc destination;
  uint16_t fields[kSortMaxFields];      // 1-based field numbers in order of precedence; 0 ends the list
  uint16_t descending[kSortMaxFields];  // non-zero: that field sorts from high to low
  uint32_t reserved[kSortMaxFields];    // 0, one per field
};
