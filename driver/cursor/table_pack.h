// Changes of a whole table through a cursor that holds it alone: pack (the deleted records
// removed, the memo file rebuilt) and empty. Each needs the table open exclusively with this cursor as its only user,
// and the tags of its orders used by this cursor alone; the indexes are made again afterwards.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Slot 82. ErrExclusiveNeeded on a table not open exclusively; ErrTableShared while another
// cursor uses the table (or, with regenerateIndexes, one of its tags); ErrNoTableRight without
// the delete right; ErrInUse while a BLOB is open on the cursor. Progress goes to the engine
// cursor's progress callback. Without regenerateIndexes the orders are marked out of date. The
// cursor stands before the first record afterwards.
Result PackTable(TableCursor* c, uint16_t regenerateIndexes);

// Slot 84: every record and memo value removed, the indexes made again. ErrTableShared also
// on a table not open exclusively.
Result EmptyTable(TableCursor* c);

// Whether the tag of every order open on the cursor has this cursor as its only user.
bool TagsUsedAlone(TableCursor* c);
