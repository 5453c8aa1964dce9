// Adding an index to the cursor's table (CursorOps slot 85, kind 1): an empty MDX tag or NDX
// file made by the creation's index steps, with the table's production-index flags written.
// Filling an index over existing records is the index build's; a table with records, and the
// kinds that drop or rebuild, answer ErrNotSupported.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// perform 0 only checks: a tag or production index on a level-3 table gives ErrIncompatibleForm.
// ErrReadOnlyTable on a read-only cursor; ErrTableShared for a production tag while another
// cursor uses the table; the creation's codes for the description. A tag added to a production
// index the cursor has open becomes one of its orders at the table's next open.
Result AddIndex(TableCursor* c, uint16_t perform, uint16_t kind, const void* desc, void* unused, TableCursor* source);
