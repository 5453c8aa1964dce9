#include "cursor/filter_list.h"

#include <cstring>

#include "abi/byte_order.h"
#include "cursor/cursor_lists.h"
#include "engine/binding.h"
#include "expr/filter_eval.h"
#include "expr/record_set.h"
#include "storage/dbf/dbf_file.h"

namespace {

// An engine filter expression block starts with two words, the second its length in bytes.
constexpr uint16_t kExpressionHeader = 4;

FilterNode* Find(const TableCursor* c, const void* handle) {
  for (FilterNode* n = c->filters; n; n = n->next)
    if (n == handle) return n;
  return nullptr;
}

bool AnyOwnSet(const TableCursor* c) {
  for (const FilterNode* n = c->filters; n; n = n->next)
    if (n->bitmap) return true;
  return false;
}

void FreeNode(FilterNode* n) {
  FreeRecordSet(n->bitmap);
  EngineFree(n);
}

// Ascending priority; among equal priorities a node with its own set goes before those
// without, any other after every node of lower or equal priority.
void Insert(TableCursor* c, FilterNode* node) {
  FilterNode** at = &c->filters;
  while (*at) {
    const FilterNode* n = *at;
    if (n->priority > node->priority) break;
    if (n->priority == node->priority && node->bitmap && !n->bitmap) break;
    at = &(*at)->next;
  }
  node->next = *at;
  *at = node;
}

// After the list changed: the file stops tracking changes for this cursor when no filter keeps
// a set of its own, and the orders learn the filter state.
Result AfterListChange(TableCursor* c) {
  if (!AnyOwnSet(c)) c->file->ops->RemoveWatch(c->file, reinterpret_cast<uintptr_t>(c));
  return TellOrdersFilterState(c, c->filterState);
}

Result SetActive(TableCursor* c, void* filter, uint16_t active) {
  if (!c->filterState) return ErrFilterNotFound;
  if (filter) {
    FilterNode* n = Find(c, filter);
    if (!n) return ErrFilterNotFound;
    n->active = active;
  } else {
    for (FilterNode* n = c->filters; n; n = n->next) n->active = active;
  }
  return c->ops->RebuildFilterBitmap(c, 0);
}

void DiscardSet(TableCursor* c) {
  FreeRecordSet(c->bitmap);
  c->bitmap = nullptr;
  c->bitmapValid = kSetNone;
}

}  // namespace

Result AddFilter(TableCursor* c, uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression,
                 void* callback, void** filter) {
  if (!filter) return ErrInvalidParameter;
  *filter = nullptr;
  if (!expression && !callback) return ErrFilterEmpty;
  // Filters the driver evaluates from the engine's filter code are not offered: a filter needs
  // the client's callback.
  if (!callback) return ErrNotSupported;
  uint16_t expressionLength = 0;
  if (expression) {
    expressionLength = LoadLe16(static_cast<const uint8_t*>(expression) + 2);
    if (expressionLength < kExpressionHeader) return ErrInvalidParameter;
  }
  auto* node = static_cast<FilterNode*>(EngineAllocZeroed(1, sizeof(FilterNode) + expressionLength));
  if (!node) return ErrNoMemory;
  node->clientData = clientData;
  node->priority = priority;
  node->option = option;
  node->callback = reinterpret_cast<FilterCallback>(callback);
  if (expression) {
    auto* copy = reinterpret_cast<uint8_t*>(node + 1);
    std::memcpy(copy, expression, expressionLength);
    node->expression = copy;
  }
  Insert(c, node);
  ++c->filterCount;
  c->filterState = 2;
  node->id = ++c->filterIdCounter;
  *filter = node;
  return TellOrdersFilterState(c, c->filterState);
}

Result DropFilter(TableCursor* c, void* filter) {
  if (!c->filterState) return filter ? Result{ErrFilterNotFound} : Result{0};
  Result r = 0;
  if (filter) {
    FilterNode* node = Find(c, filter);
    if (!node) return ErrFilterNotFound;
    FilterNode** at = &c->filters;
    while (*at != node) at = &(*at)->next;
    *at = node->next;
    --c->filterCount;
    if (!c->filters) {
      c->filterState = 0;
      c->filterIdCounter = 0;
    }
    if (node->active) r = c->ops->RebuildFilterBitmap(c, 0);
    FreeNode(node);
  } else {
    while (FilterNode* node = c->filters) {
      c->filters = node->next;
      FreeNode(node);
    }
    c->filterCount = 0;
    c->filterState = 0;
    c->filterIdCounter = 0;
    r = c->ops->RebuildFilterBitmap(c, 0);
  }
  Result after = AfterListChange(c);
  return r ? r : after;
}

Result ActivateFilter(TableCursor* c, void* filter) { return SetActive(c, filter, 1); }
Result DeactivateFilter(TableCursor* c, void* filter) { return SetActive(c, filter, 0); }

Result GetFilterInfo(TableCursor* c, void* filter, uint16_t id, uint16_t position, void* info) {
  const FilterNode* node = nullptr;
  if (filter) {
    node = Find(c, filter);
  } else {
    uint16_t at = 0;
    for (const FilterNode* n = c->filters; n && !node; n = n->next) {
      ++at;
      if (id ? n->id == id : at == position) node = n;
    }
  }
  if (!node) return ErrFilterNotFound;
  if (!info) return ErrInvalidParameter;
  FilterInfo out{};
  out.id = node->id;
  out.handle = reinterpret_cast<uintptr_t>(node);
  out.clientData = node->clientData;
  out.priority = node->priority;
  out.option = node->option;
  out.callback = reinterpret_cast<uintptr_t>(node->callback);
  out.expression = reinterpret_cast<uintptr_t>(node->expression);
  out.active = node->active;
  std::memcpy(info, &out, sizeof out);
  return 0;
}

Result RebuildFilterBitmap(TableCursor* c, int16_t mode) {
  uint16_t state = CombinedSetState(c->filters);
  if (state == kSetNone) {
    DiscardSet(c);
    return 0;
  }
  uint32_t records = c->file->recordCount;
  if (mode == 0 && c->bitmap) {
    if (ResetRecordSet(c->bitmap, records)) DiscardSet(c);
  } else {
    DiscardSet(c);
    if (CreateRecordSet(records, &c->bitmap)) c->bitmap = nullptr;
  }
  if (!c->bitmap) return 0;
  if (!IntersectFilterSets(c->filters, c->bitmap, records)) {
    DiscardSet(c);
    return 0;
  }
  c->bitmapValid = state;
  return 0;
}

int16_t EvaluateCursorFilters(TableCursor* c, const uint8_t* record, uint32_t n, bool inSet) {
  return XBFILTEREVAL(c->filters, c->bitmap, c->bitmapValid, inSet ? 1 : 0, c->callbackFilterMode, record, n);
}

Result DropAllFilters(TableCursor* c) {
  Result r = c->filterState ? c->ops->DropFilter(c, nullptr) : Result{0};
  DiscardSet(c);
  return r;
}

Result CopyFilters(TableCursor* source, TableCursor* clone) {
  for (const FilterNode* n = source->filters; n; n = n->next) {
    void* handle = nullptr;
    if (Result r = clone->ops->AddFilter(clone, n->clientData, n->priority, n->option, n->expression,
                                         reinterpret_cast<void*>(n->callback), &handle))
      return r;
    auto* copy = static_cast<FilterNode*>(handle);
    copy->id = n->id;
    copy->active = n->active;
  }
  clone->filterIdCounter = source->filterIdCounter;
  return source->filterState ? clone->ops->RebuildFilterBitmap(clone, 1) : Result{0};
}
