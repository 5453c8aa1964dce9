// The rights of a protected table's cursor: the RightsBlock of its table rights and the
// translation lists its field rights call for.
#pragma once
#include "cursor/table_cursor.h"

// Open step for a protected table: allocates the RightsBlock, has the login and rights check
// fill it and the field rights, then applies them. ErrNoMemory, or the check's failure.
Result SetUpRights(TableCursor* c);

// With the RightsBlock and the field rights words set: every right granted and every field full
// frees the block (the cursor behaves as unprotected); otherwise the translation lists are
// built and the record-image slots follow them. ErrNoMemory.
Result ApplyRights(TableCursor* c);
