// The rights of a protected table's cursor: the login and the user's level from the security
// file, the RightsBlock of the table rights, the field rights in the cursor's own copy of the
// physical descriptors, and the translation lists they call for.
#pragma once
#include "cursor/table_cursor.h"

// Open step for a protected table: the protection the table records, a login against the
// table's security file with the context's credentials (asking the application when they are
// missing), the user's level there, and the rights that follow. A login whose group key is
// not the table's, or a user without a level 1..8, gives ErrBadPassword; ErrNoMemory; the
// security file's and the login's failures.
Result SetUpRights(TableCursor* c);

// With the RightsBlock and the field rights words set: every right granted and every field full
// frees the block and the descriptor copy (the cursor behaves as unprotected); otherwise the
// translation lists are built and the record-image slots follow them. ErrNoMemory.
Result ApplyRights(TableCursor* c);

// A clone's copy of its source's descriptor copy (the RightsBlock comes with the translation
// state). ErrNoMemory.
Result CopyCursorRights(const TableCursor* source, TableCursor* clone);

// Frees the descriptor copy; the cursor reads the file's descriptors again.
void ReleaseCursorRights(TableCursor* c);

// The table rights as the cursor-properties word shows them (kTableRight... bits).
uint16_t TableRightsWord(const TableCursor* c);
