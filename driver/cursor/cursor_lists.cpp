#include "cursor/cursor_lists.h"

#include "engine/binding.h"

Result CloseAllOrders(TableCursor* c) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result CloneOrders(TableCursor* source, TableCursor*) { return source->orders ? Result{ErrNotSupported} : Result{0}; }

uint16_t CountOrders(const TableCursor*) { return 0; }

Result TellOrdersSoftDelete(TableCursor* c, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result TellOrdersProp(TableCursor* c, uint32_t, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result RenameOrders(TableCursor* c, const char*, uint16_t) { return c->orders ? Result{ErrNotSupported} : Result{0}; }

Result DropAllFilters(TableCursor* c) {
  Result r = c->filterState ? c->ops->DropFilter(c, nullptr) : Result{0};
  EngineFree(c->bitmap);
  c->bitmap = nullptr;
  c->bitmapValid = 0;
  return r;
}

Result CopyFilters(TableCursor* source, TableCursor*) {
  return source->filterState ? Result{ErrNotSupported} : Result{0};
}
