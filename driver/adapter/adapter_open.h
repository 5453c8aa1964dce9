// Opening a cursor adapter on a table, the base-cursor walk, the change stamp, and the switch
// between natural order and an index order.
#pragma once
#include <cstdint>

#include "abi/cursor_adapter.h"

// Opens tableName through database as a cursor. With a non-empty indexFile, that index is
// opened and the order indexTag / indexNumber of it becomes the active one. *cursor is null
// on failure, and nothing stays open.
Result OpenCursorAdapter(void* database, const char* tableName, const char* driverType, const char* indexFile,
                         const char* indexTag, uint16_t indexNumber, const OpenModes& modes, CursorAdapter** cursor);

// The adapter at the end of a chain of base-cursor links.
CursorAdapter* RootCursor(CursorAdapter* a);

// Reads the table's change counter into the change stamp.
void TakeChangeStamp(CursorAdapter* a);

// Makes order the active one (the order slots go into the adapter's table), or returns the
// adapter to natural order for null.
void SetActiveOrder(CursorAdapter* a, IndexOrder* order);

// Expands an index file name through the adapter's database into out (kMaxPath + 1 bytes);
// the database's failure is returned.
Result ExpandIndexName(CursorAdapter* a, const char* name, char* out);
