#include "cursor/cursor_lists.h"

Result CloseAllOrders(TableCursor* c) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result CloneOrders(TableCursor* source, TableCursor*) { return source->orders ? Result{ErrNotSupported} : Result{0}; }

uint16_t CountOrders(const TableCursor*) { return 0; }

Result TellOrdersSoftDelete(TableCursor* c, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result TellOrdersProp(TableCursor* c, uint32_t, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result RenameOrders(TableCursor* c, const char*, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result TellOrdersFilterState(TableCursor* c, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }
