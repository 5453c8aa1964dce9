// The table of a cursor as the filter optimiser sees it: the fields, the constant put into a
// field through the logical converters, number keys, and the index lookups and range scans of
// the cursor's open orders. Valid while the cursor is open and its fields do not change.
#pragma once
#include "cursor/table_cursor.h"
#include "expr/filter_optimiser.h"

struct CursorFilterTable {
  FilterTable table;
  TableCursor* cursor;
};

void MakeCursorFilterTable(TableCursor* c, CursorFilterTable* out);

// Whether no other program can change the cursor's table meanwhile: the cursor holds it
// exclusively, or nobody else can share the file.
bool IsOnlyUser(const TableCursor* c);
