#include "cursor/cursor_lists.h"

#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/index_order.h"
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_format.h"

namespace {

// Calls each order's operation in list order; the last failure is the result.
template <typename Call>
Result ForEachOrder(TableCursor* c, Call&& call) {
  Result last = 0;
  for (IndexOrder* o = c->orders; o; o = o->next)
    if (Result r = call(o)) last = r;
  return last;
}

}  // namespace

Result CloseAllOrders(TableCursor* c) {
  Result last = 0;
  while (IndexOrder* o = c->orders) {
    c->orders = o->next;
    if (Result r = o->ops->Close(o)) last = r;
  }
  return last;
}

// The clone opens the same tags: an index file at a time, every tag of it, as the source did.
Result CloneOrders(TableCursor* source, TableCursor* clone) {
  for (IndexOrder* o = source->orders; o; o = o->next) {
    char path[kMaxPath + 1];
    if (Result r = o->ops->GetOrderNames(o, path, nullptr, nullptr)) return r;
    Result r = OpenIndexOrders(clone, path);
    if (r && r != ErrIndexAlreadyOpen) return r;
  }
  if (Result r = TellOrdersSoftDelete(clone, clone->includeDeleted)) return r;
  return TellOrdersProp(clone, kPropCallbackFilter, clone->callbackFilterMode);
}

uint16_t CountOrders(const TableCursor* c) {
  uint16_t n = 0;
  for (const IndexOrder* o = c->orders; o; o = o->next) ++n;
  return n;
}

Result TellOrdersSoftDelete(TableCursor* c, uint16_t includeDeleted) {
  return ForEachOrder(c, [&](IndexOrder* o) { return o->ops->SetSoftDelete(o, includeDeleted); });
}

Result TellOrdersProp(TableCursor* c, uint32_t id, uint16_t value) {
  return ForEachOrder(c, [&](IndexOrder* o) { return o->ops->SetOrderProp(o, id, value); });
}

// Only the production index is named after the table; other index files keep their names.
Result RenameOrders(TableCursor* c, const char* newTablePath, uint16_t flag) {
  char production[kMaxPath + 1];
  if (!dbf::CompanionPath(newTablePath, 'X', production, sizeof production)) return ErrInvalidFileName;
  for (IndexOrder* o = c->orders; o; o = o->next) {
    uint8_t desc[kIndexDescSize];
    if (Result r = o->ops->GetOrderDesc(o, desc)) return r;
    if (!LoadLe16(desc + kIndexDescMaintained)) continue;
    if (Result r = o->ops->RenameOrder(o, production, flag)) return r;
  }
  return 0;
}

Result TellOrdersFilterState(TableCursor* c, uint16_t state) {
  return ForEachOrder(c, [&](IndexOrder* o) { return o->ops->SetFilterState(o, state); });
}
