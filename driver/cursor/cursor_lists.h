// What the table object asks of a cursor's order list and filter list when it is opened,
// cloned, changed or closed. The orders are index_order.h's; the filter operations are the
// filter list's.
#pragma once
#include <cstdint>

#include "cursor/table_cursor.h"

// Closes every order in list order; the last failing close is the result.
Result CloseAllOrders(TableCursor* c);
// Opens on clone, in list order, the tags of source's orders, with the clone's soft-delete
// setting and callback filter mode.
Result CloneOrders(TableCursor* source, TableCursor* clone);
uint16_t CountOrders(const TableCursor* c);
// Hands a changed cursor setting to every order: the soft-delete setting, or the property
// 0x02050001 through the order's property setter.
Result TellOrdersSoftDelete(TableCursor* c, uint16_t includeDeleted);
Result TellOrdersProp(TableCursor* c, uint32_t id, uint16_t value);
// Renames the production index of the cursor's orders to the production index name of
// newTablePath, stopping at the first failure; other index files keep their names.
Result RenameOrders(TableCursor* c, const char* newTablePath, uint16_t flag);

// Tells every order the cursor's filter state.
Result TellOrdersFilterState(TableCursor* c, uint16_t state);

// Drops every filter and frees the bitmap.
Result DropAllFilters(TableCursor* c);
// Copies source's filters to clone.
Result CopyFilters(TableCursor* source, TableCursor* clone);
