/*
 * Keeps a cursor's filters in a linked list ordered by priority and combines their record sets
 * into one set for the cursor. AddFilter copies the expression into a new node, compiles it,
 * builds the node's own set where possible and links it; the node starts inactive, and activating
 * it triggers a rebuild. RebuildFilterBitmap refreshes the nodes' sets and intersects them into
 * c->bitmap, with c->bitmapValid telling the evaluator how far to rely on it. Cursors with such
 * sets stand on the file's watch list, through which UpdateTrackingCursors passes record changes
 * on. The list, filterCount and filterState must change together.
 */
#include "cursor/filter_list.h"

#include <algorithm>
#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "abi/field_types.h"
#include "abi/index_keys.h"
#include "cursor/cursor_lists.h"
#include "cursor/filter_table.h"
#include "cursor/index_order.h"
#include "engine/binding.h"
#include "expr/filter_code.h"
#include "expr/filter_eval.h"
#include "expr/record_set.h"
#include "keys/numeric_key.h"
#include "storage/dbf/dbf_file.h"

namespace {

// An engine filter expression block starts with two words, the second its length in bytes.
constexpr uint16_t kExpressionHeader = 4;

// The handle is compared with the nodes' addresses and not dereferenced, so a value that is not in
// this cursor's list simply gives null.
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

// The expression lies in the node's own block and goes with it. The node must already be out of
// the list, or never have been in it.
void FreeNode(FilterNode* n) {
  DropFilterSet(n);
  EngineFree(n->compiled);
  EngineFree(n);
}

// Ascending priority; among equal priorities a node with its own set goes before those
// without, any other after every node of lower or equal priority.
void Insert(TableCursor* c, FilterNode* node) {
  // Walking the links instead of the nodes makes insertion at the head no special case. With
  // priorities 1, 5 (no set) and 9 in the list, a new 5 with a set lands before the old 5, and one
  // without a set lands between 5 and 9.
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

// A cursor whose filters keep sets of their own is told of every record change on its file;
// when the file's list is full, the sets are dropped, since they could not be kept up to date.
void TrackChanges(TableCursor* c) {
  // The watch entry is the cursor's address, which UpdateTrackingCursors casts back and
  // dereferences. The entry must therefore be gone before the cursor's memory is.
  const uintptr_t self = reinterpret_cast<uintptr_t>(c);
  if (!AnyOwnSet(c)) {
    c->file->ops->RemoveWatch(c->file, self);
    return;
  }
  if (c->file->ops->AddWatch(c->file, self) != 0)
    for (FilterNode* n = c->filters; n; n = n->next) DropFilterSet(n);
}

// After the list changed: change tracking follows the filters' sets, and the orders learn the
// filter state.
Result AfterListChange(TableCursor* c) {
  TrackChanges(c);
  return TellOrdersFilterState(c, c->filterState);
}

// A null filter means all of them. On a cursor without filters even that gives ErrFilterNotFound.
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

// Pointer and state are cleared together, so that bitmapValid does not outlive the set it
// describes.
void DiscardSet(TableCursor* c) {
  FreeRecordSet(c->bitmap);
  c->bitmap = nullptr;
  c->bitmapValid = kSetNone;
}

// The engine's filter code for the node's tree, made while slot 81 hands out the filter
// comparisons. Code that does not fit the table's records counts as a failed compilation.
Result Compile(TableCursor* c, FilterNode* node) {
  PatchFilterCompare(c->ops);
  void* program = nullptr;
  Result r = EngineCompileFilter(c->owner, node->expression, &program);
  // Restored before the result is examined, so a failed compilation also leaves slot 81 with its
  // usual routine.
  RestoreFieldCompare(c->ops);
  if (r == 0 && !FilterProgramFits(program, c->file->recordLength)) r = ErrInvalidState;
  if (r) {
    EngineFree(program);
    return r;
  }
  // Reached on success alone. After a failure compiled stays null, which is how a filter with a
  // callback goes on without code.
  node->compiled = program;
  return 0;
}

// A new node with its own copy of the expression block.
Result NewNode(uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression, void* callback,
               FilterNode** out) {
  *out = nullptr;
  if (!expression && !callback) return ErrFilterEmpty;
  uint16_t expressionLength = 0;
  if (expression) {
    // The block's second word is its total length, header included. Bytes 2 and 3 holding 0x20 and
    // 0x00 mean 32 bytes in all; a value under 4 could not even cover the header.
    expressionLength = LoadLe16(static_cast<const uint8_t*>(expression) + 2);
    if (expressionLength < kExpressionHeader) return ErrInvalidParameter;
  }
  // One block holds the node and, right behind it, the expression copy. Being zeroed, the node
  // starts inactive, with no code, no record set and no successor.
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
  *out = node;
  return 0;
}

// Gives the node the set its tree allows, and puts it into the list as the newest filter.
Result Link(TableCursor* c, FilterNode* node) {
  if (node->expression) {
    CursorFilterTable table;
    MakeCursorFilterTable(c, &table);
    // Must come before Insert, which looks at the node's set to place it among equal priorities.
    BuildFilterRecordSet(&table.table, node);
  }
  Insert(c, node);
  ++c->filterCount;
  c->filterState = 2;
  // Ids start at 1, which leaves 0 free in GetFilterInfo to mean a search by position.
  node->id = ++c->filterIdCounter;
  return AfterListChange(c);
}

}  // namespace

Result AddFilter(TableCursor* c, uintptr_t clientData, uint16_t priority, uint16_t option, const void* expression,
                 void* callback, void** filter) {
  if (!filter) return ErrInvalidParameter;
  *filter = nullptr;
  FilterNode* node = nullptr;
  if (Result r = NewNode(clientData, priority, option, expression, callback, &node)) return r;
  // Without a callback the filter stands on its code alone.
  if (expression)
    if (Result r = Compile(c, node); r && !callback) {
      FreeNode(node);
      return r;
    }
  *filter = node;
  return Link(c, node);
}

Result DropFilter(TableCursor* c, void* filter) {
  // Dropping all filters where there are none succeeds; dropping a particular one does not.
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
    // The node is already unlinked, so the rebuild works without it. Removing an inactive filter
    // skips the rebuild.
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
  // Runs even after a failed rebuild, since the list has changed either way; the rebuild's error
  // takes precedence in the result.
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
      // A non-zero id wins over the position. Positions count from 1 in list order, so id 0 with
      // position 2 finds the second filter by priority, and id 0 with position 0 finds none.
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
  // Points into the node itself, so the address holds until the filter is dropped.
  out.expression = reinterpret_cast<uintptr_t>(node->expression);
  out.active = node->active;
  std::memcpy(info, &out, sizeof out);
  return 0;
}

// Having no combined set is a normal outcome, not an error: a failed allocation, reset or
// intersection discards the set and still returns 0.
Result RebuildFilterBitmap(TableCursor* c, int16_t mode) {
  CursorFilterTable table;
  MakeCursorFilterTable(c, &table);
  const uint16_t state = RefreshFilterSets(c->filters, mode, &table.table);
  // The refresh can add or remove nodes' sets, so the watch entry is brought into line here.
  TrackChanges(c);
  if (state == kSetNone) {
    DiscardSet(c);
    return 0;
  }
  const uint32_t records = c->file->recordCount;
  // Mode 0 reuses the existing set after resetting it to the current record count; any other mode
  // replaces it with a new one.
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
  c->bitmapValid = CombinedSetState(c->filters);
  return 0;
}

int16_t EvaluateCursorFilters(TableCursor* c, const uint8_t* record, uint32_t n, bool inSet) {
  return XBFILTEREVAL(c->filters, c->bitmap, c->bitmapValid, inSet ? 1 : 0, c->callbackFilterMode, record, n);
}

Result GetFilterPlans(TableCursor* c, uint16_t bufferLength, void* buffer, uint16_t* returned) {
  // The size comes from filterCount while the loop below walks the list, so the two must agree or
  // the writes would leave the checked buffer.
  const size_t size = size_t{c->filterCount} * sizeof(FilterPlanRecord);
  // The size is reported in 16 bits, so a larger one is refused, not truncated.
  if (size > 0xFFFF) return ErrBufferTooSmall;
  if (returned) *returned = static_cast<uint16_t>(size);
  if (!buffer) return 0;
  if (bufferLength < size) return ErrBufferTooSmall;
  auto* out = static_cast<uint8_t*>(buffer);
  for (const FilterNode* n = c->filters; n; n = n->next) {
    FilterPlanRecord plan{};
    plan.handle = reinterpret_cast<uintptr_t>(n);
    plan.id = n->id;
    plan.active = n->active;
    plan.hasCode = n->compiled ? 1 : 0;
    plan.hasCallback = n->callback ? 1 : 0;
    // State, range count and record count describe the node's own set, and read as none and zero
    // when it has no set.
    plan.setState = n->bitmap ? n->hasBitmap : kSetNone;
    plan.rangeCount = n->bitmap ? CountIndexRanges(n->ranges) : 0;
    plan.setRecords = n->bitmap ? CountRecords(n->bitmap) : 0;
    std::memcpy(out, &plan, sizeof plan);
    out += sizeof plan;
  }
  return 0;
}

namespace {

static_assert(sizeof(FilterRangeRecord::indexPath) == kIndexDescPathSize);
static_assert(sizeof(FilterRangeRecord::tagName) == kIndexDescTagNameSize);
static_assert(kFilterRangeKeySize == kMaxRangeKey && kFilterRangeDecimalSize >= 33);

// The order a range names, while it is still one of the cursor's.
IndexOrder* OrderOfRange(const TableCursor* c, const IndexRange* range) {
  for (IndexOrder* o = c->orders; o; o = o->next)
    if (o == range->index) return o;
  return nullptr;
}

bool DescribeRange(const TableCursor* c, uintptr_t handle, const IndexRange* range, FilterRangeRecord* out) {
  IndexOrder* o = OrderOfRange(c, range);
  uint8_t desc[kIndexDescSize];
  // A range whose order is no longer open, or whose order cannot describe itself, gives false, and
  // the caller leaves it out.
  if (!o || o->ops->GetOrderDesc(o, desc) != 0) return false;
  *out = FilterRangeRecord{};
  out->handle = handle;
  // One byte less than the field is copied into the zeroed record, which keeps the text
  // terminated.
  std::memcpy(out->indexPath, desc + kIndexDescPath, sizeof out->indexPath - 1);
  std::memcpy(out->tagName, desc + kIndexDescTagName, sizeof out->tagName - 1);
  out->keyType = LoadLe16(desc + kIndexDescKeyType);
  const uint16_t field = LoadLe16(desc + kIndexDescKeyFields);
  // True for an index on exactly one table field that is a date. The field number counts from 1
  // and is checked against the table before it is used as an index: 3 reads nativeDescs[2].
  out->dateKeys = LoadLe16(desc + kIndexDescKeyFieldCount) == 1 && field >= 1 && field <= c->file->fieldCount &&
                  c->file->nativeDescs[field - 1].type == PhysDate;
  // Limited to the size of the record's key arrays, as both copies below use this length.
  out->keyLength = std::min<uint16_t>(range->keyLength, kFilterRangeKeySize);
  out->tagKeyLength = LoadLe16(desc + kIndexDescKeyLength);
  out->negated = range->negated;
  out->endOfGroup = range->endOfGroup;
  out->hasLow = range->hasLow;
  out->includeLow = range->includeLow;
  out->hasHigh = range->hasHigh;
  out->includeHigh = range->includeHigh;
  std::memcpy(out->low, range->lowKey, out->keyLength);
  std::memcpy(out->high, range->highKey, out->keyLength);
  // Decimal text is made for numeric keys of full length alone, and a bound the range lacks leaves
  // its text empty.
  if (out->keyType == kKeyBcd && out->keyLength == kNumericKeyLength) {
    if (range->hasLow) NumericKeyText(range->lowKey, out->lowDecimal, sizeof out->lowDecimal);
    if (range->hasHigh) NumericKeyText(range->highKey, out->highDecimal, sizeof out->highDecimal);
  }
  return true;
}

}  // namespace

Result GetFilterRanges(TableCursor* c, uint16_t bufferLength, void* buffer, uint16_t* returned) {
  // Counted first, then written: the caller asks for the size, then for the records.
  uint16_t count = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  const size_t room = buffer ? bufferLength / sizeof(FilterRangeRecord) : 0;
  for (const FilterNode* n = c->filters; n; n = n->next) {
    if (!n->bitmap) continue;
    for (const IndexRange* r = n->ranges; r && count < kMaxFilterRangeRecords; r = r->next) {
      FilterRangeRecord record;
      if (!DescribeRange(c, reinterpret_cast<uintptr_t>(n), r, &record)) continue;
      // Records that fit are written even when the buffer proves too small, unlike in
      // GetFilterPlans. With three ranges and room for two, two are written, the size of three is
      // returned and the result is ErrBufferTooSmall.
      if (count < room) std::memcpy(out + size_t{count} * sizeof record, &record, sizeof record);
      ++count;
    }
  }
  const size_t size = size_t{count} * sizeof(FilterRangeRecord);
  if (returned) *returned = static_cast<uint16_t>(size);
  return buffer && bufferLength < size ? Result{ErrBufferTooSmall} : Result{0};
}

void UpdateTrackingCursors(DbfFile* file, const uint8_t* record, uint32_t recNo) {
  for (uint16_t i = 0; i < file->watchCount; ++i) {
    auto* c = reinterpret_cast<TableCursor*>(file->watchList[i]);
    // The combined set and its state go by address, so the update can change them in the cursor
    // itself.
    UpdateFilterSetsForRecord(c->filters, c->callbackFilterMode, &c->bitmap, &c->bitmapValid, record, recNo);
  }
}

Result DropAllFilters(TableCursor* c) {
  Result r = c->filterState ? c->ops->DropFilter(c, nullptr) : Result{0};
  // Done whatever the drop returned, and also for a cursor that had no filters.
  DiscardSet(c);
  return r;
}

Result CopyFilters(TableCursor* source, TableCursor* clone) {
  for (const FilterNode* n = source->filters; n; n = n->next) {
    FilterNode* copy = nullptr;
    if (Result r =
            NewNode(n->clientData, n->priority, n->option, n->expression, reinterpret_cast<void*>(n->callback), &copy))
      return r;
    // The same table: the source's code serves the clone as it is.
    if (n->compiled)
      if (Result r = CopyFilterProgram(n->compiled, &copy->compiled)) {
        FreeNode(copy);
        return r;
      }
    copy->active = n->active;
    // No FreeNode here: by the time Link can fail, the clone's list owns the node. Filters copied
    // earlier stay in the clone as well.
    if (Result r = Link(clone, copy)) return r;
    // Replaces the id Link assigned. If the source holds ids 1 and 3, Link would give 1 and 2; the
    // copy takes 3, and the counter copied below makes the next new filter 4 in both cursors when
    // the source's counter is 3.
    copy->id = n->id;
  }
  clone->filterIdCounter = source->filterIdCounter;
  // One rebuild after the last copy serves them all, since linking does not combine the sets.
  return source->filterState ? clone->ops->RebuildFilterBitmap(clone, 0) : Result{0};
}
