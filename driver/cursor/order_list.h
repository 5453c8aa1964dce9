// The cursor's list of index orders as its CursorOps slots offer it: finding an order by index
// path and tag name or by position, linking a new one, the descriptions of the orders, the
// order that serves a field, and the key of a record in an order.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 29. With a path: the first order of that index file (the path is normalised as the
// index files are) and tag; a null tag names an NDX file's tag (no name). Without a path: the
// number-th order (1-based). ErrIndexNotFound when there is none.
Result FindOrder(TableCursor* c, const char* path, const char* tag, uint16_t number, IndexOrder** order);
// Slot 30: the 1-based position of the order FindOrder finds; ErrIndexNotFound.
Result GetOrderPosition(TableCursor* c, const char* path, const char* tag, uint16_t number, uint16_t* position);
// Slot 80: appends order to the list; *position (may be null) its 1-based position.
Result LinkOrder(TableCursor* c, IndexOrder* order, uint16_t* position);

// Slot 98: the first order that is neither unique nor descending, has no FOR condition, is not
// out of date and whose key is the single field number field (1-based). Expression keys
// (field 0) cannot be matched by the two words the slot carries: *order is null for them.
Result FindOrderByKey(TableCursor* c, uint16_t field, uint16_t word1, uint16_t word2, IndexOrder** order);
// Slot 53: the description of FindOrderByKey's order for field (byName 0), or of the
// production index's tag named after the field, when the field's tag flag is set (byName 1).
// ErrIndexNotFound when there is none.
Result GetOrderDesc(TableCursor* c, uint16_t field, uint16_t byName, void* desc);
// Slot 102: the description of order, or with a null order those of every order in list order
// (descs holds one per order). With a field map the first key field of a single-field key is
// the field's position in the map, or its negated number when the map lacks it.
Result GetOrderDescs(TableCursor* c, IndexOrder* order, void* descs);

// Slot 69: the key of a record in order and whether it meets the order's FOR condition. With a
// record (the caller's form), the record as it would be stored: under a field map or rights,
// the caller's record is put over stored record recNo (blanks for a record not yet stored).
// Without one, stored record recNo. recNo 0 is the cursor's current record.
Result BuildOrderKey(TableCursor* c, IndexOrder* order, const uint8_t* record, uint8_t* key, uint16_t* inFor,
                     uint32_t recNo);
