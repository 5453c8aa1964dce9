// Index orders: opening every tag of an index file as orders of a cursor and closing them, the
// order operations that name, describe and close an order or hand its tag's upkeep through,
// and the template that gathers the operations of every order file.
#include "cursor/index_order.h"

#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/order_internal.h"
#include "cursor/order_list.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "expr/filter_eval.h"
#include "frame/ascii_text.h"
#include "frame/not_offered.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/expr_key_builder.h"
#include "storage/index/index_file.h"

namespace {

// The argument CloseIndex gives RebuildFilterBitmap after a record set lost an order it watched.
constexpr int16_t kRebuildFromScratch = 1;

Result GetOrderDesc(IndexOrder* o, uint8_t* desc) {
  std::memcpy(desc, o->tag->desc, kIndexDescSize);
  return 0;
}

// The index path as the description holds it, and the tag name; paths longer than the
// description's field come from the tag's file.
Result GetOrderNames(IndexOrder* o, char* path, char* tag, uint16_t* id) {
  // Each output is optional and null skips it. The copies are unbounded, so the caller's buffers
  // must take the whole file path and a tag name of kOrderTagNameSize bytes.
  if (path) std::strcpy(path, o->tag->file->path);
  if (tag) std::strcpy(tag, o->tag->tagName);
  if (id) *id = 0;
  return 0;
}

Result GetKeyLayout(IndexOrder* o, uint16_t* keyLength, uint16_t* entrySize) {
  return o->tag->ops->GetKeyLayout(o->tag, keyLength, entrySize, nullptr, nullptr);
}

// The size is the same for every order, whatever its key length, so the order is not looked at.
Result GetBookmarkSize(IndexOrder*, uint16_t* size) {
  *size = kOrderBookmarkSize;
  return 0;
}

// The order names the index path exactly and, with a tag name, that tag (the language
// driver's name comparison); without one, a tag without a name.
Result MatchesName(IndexOrder* o, uint16_t, const char* path, const char* tag, uint16_t* match) {
  *match = std::strcmp(o->tag->file->path, path) == 0 &&
           EngineLdCompareNames(o->languageDriver, o->tag->tagName, tag ? tag : "") == 0;
  // A mismatch is no error: it shows only in *match, and the result is 0 either way.
  return 0;
}

Result GetTagUseCount(IndexOrder* o, uint16_t* count) { return o->tag->ops->GetUseCount(o->tag, count); }
Result FlushTag(IndexOrder* o) { return o->tag->ops->FlushTag(o->tag); }
Result NoOperation(IndexOrder* o) { return o->tag->ops->NoOperation(o->tag); }
Result BeginUpdate(IndexOrder* o) { return o->tag->ops->BeginUpdate(o->tag); }

// The tag's EndUpdate runs even when the flush failed, so a bracket opened by BeginUpdate is still
// closed. If both fail, the flush's code is the one returned.
Result EndUpdate(IndexOrder* o) {
  Result r = o->tag->ops->FlushTag(o->tag);
  if (Result e = o->tag->ops->EndUpdate(o->tag); e && !r) r = e;
  return r;
}

// No record set may watch an order that is gone.
Result Close(IndexOrder* o) {
  // The watch is a member of the order, so record sets must let go of it before the order is freed
  // below.
  ForgetObjectInFilters(o->cursor->filters, &o->versionWatch);
  // The order is freed even when the tag reports a failure, so no caller may touch it afterwards.
  // Close does not unlink it from the cursor's list: CloseIndex does that first.
  Result r = o->tag->ops->CloseTag(o->tag);
  EngineFree(o);
  return r;
}

Result SetHints(IndexOrder* o, uint16_t readAhead, uint16_t writeBehind) {
  return o->tag->ops->SetHints(o->tag, readAhead, writeBehind);
}

// The percentage belongs to the tag and outlives the call, so BuildIndex sets 100 for a fill and
// puts 66 back afterwards, also when the fill failed.
Result SetSplitPercent(IndexOrder* o, uint16_t percent) { return o->tag->ops->SetSplitPercent(o->tag, percent); }

// Only the order's copy changes; the cursor's value that NewOrder started it from stays as it was.
Result SetSoftDelete(IndexOrder* o, uint16_t includeDeleted) {
  o->includeDeleted = includeDeleted;
  return 0;
}

Result SetFilterState(IndexOrder* o, uint16_t state) {
  o->filterState = state;
  return 0;
}

// The key table's block read gets both objects here and passes them to ScanKeys, which produces
// the entries; it does not free them.
Result GetKeyObjects(IndexOrder* o, KeyBuilder** key, KeyBuilder** forCondition) {
  return o->tag->ops->GetKeyObjects(o->tag, key, forCondition);
}

// This is a different tag operation from FlushTag. Finish calls it after FlushTag, for an unlocked
// file that is not temporary, and before the rebuild flag is taken off.
Result FlushOrder(IndexOrder* o) { return o->tag->ops->KeepIndexFile(o->tag); }

Result SetRebuildFlag(IndexOrder* o, uint16_t value, uint16_t fileFlag) {
  return o->tag->ops->SetRebuildFlag(o->tag, value, fileFlag);
}

// One property is known; another id is refused and changes nothing. The value is stored without a
// range check.
Result SetOrderProp(IndexOrder* o, uint32_t id, uint16_t value) {
  if (id != kPropCallbackFilter) return ErrNotSupported;
  o->callbackFilterMode = value;
  return 0;
}

Result SetPendingStatusOf(IndexOrder* o, uint16_t status) {
  o->pendingStatus = status;
  return 0;
}

Result ReadUpdateCounter(IndexOrder* o, uint8_t* counter) { return o->tag->ops->ReadUpdateCounter(o->tag, counter); }

// Renaming to the very same path succeeds without reaching the tag. The comparison is byte for
// byte, and a null path is passed on to the tag.
Result RenameOrder(IndexOrder* o, const char* newPath, uint16_t flag) {
  if (newPath && std::strcmp(newPath, o->tag->file->path) == 0) return 0;
  return o->tag->ops->RenameTag(o->tag, newPath, flag);
}

// The comparison is exact, so path must already be in the form IndexPathKey gives.
bool HasOrderOf(const TableCursor* c, const char* path) {
  for (const IndexOrder* o = c->orders; o; o = o->next)
    if (std::strcmp(o->tag->file->path, path) == 0) return true;
  return false;
}

// A new order over the tag, set up from the cursor and at the tag's root.
Result NewOrder(TableCursor* c, IndexTag* t, IndexOrder** out) {
  // currentKey is declared with one byte but used with keyLength bytes, so the size runs from its
  // offset: a 10-byte key takes offsetof + 10.
  const size_t size = offsetof(IndexOrder, currentKey) + t->layout.keyLength;
  auto* o = static_cast<IndexOrder*>(EngineAllocZeroed(1, static_cast<uint32_t>(size)));
  if (!o) return ErrNoMemory;
  // Each order has its own table, so slots can be replaced for it alone. As ops and the path's key
  // point into the object itself, an order must never be copied or moved as a whole.
  o->opsTable = kOrderOpsTemplate;
  o->ops = &o->opsTable;
  o->tag = t;
  o->cursor = c;
  o->path.tag.key = o->currentKey;
  // On failure only the order is freed. The tag stays open and both callers close it themselves.
  if (Result r = t->ops->LoadRoot(t, &o->path.tag)) {
    EngineFree(o);
    // A root node that cannot be taken in (outside the file, counting more keys than a node
    // holds, still so after rereading) is a damaged index, which a table open can offer to rebuild.
    return r == ErrFileCorrupt || r == ErrInconsistent ? Result{ErrIndexDamaged} : r;
  }
  order::SetToBegin(o);
  o->path.word = 1;
  o->versionWatch.ops = &order::kOrderWatchOps;
  // A read-only cursor's order answers the four record changes with an error at once. Only this
  // order's table is altered, not the template.
  if (c->openMode == kOpenReadOnly) {
    o->opsTable.DeleteRecord = NotOffered<ErrReadOnlyTable>;
    o->opsTable.ModifyRecord = NotOffered<ErrReadOnlyTable>;
    o->opsTable.RecallRecord = NotOffered<ErrReadOnlyTable>;
    o->opsTable.InsertRecord = NotOffered<ErrReadOnlyTable>;
  }
  o->includeDeleted = c->includeDeleted;
  o->filterState = c->filterState;
  o->callbackFilterMode = c->callbackFilterMode;
  o->languageDriver = c->file->languageDriver;
  // The starting point for noticing changes: what happened to the tag before this order existed
  // does not count as news to it.
  o->tagChangeSnapshot = t->changeCounter;
  *out = o;
  return 0;
}

}  // namespace

// NewOrder copies this table into each order. The initializers must keep the member order of
// OrderOps, and a slot left out would silently be null.
const OrderOps kOrderOpsTemplate = {
    .GetOrderDesc = GetOrderDesc,
    .GetOrderNames = GetOrderNames,
    .GetKeyLayout = GetKeyLayout,
    .GetBookmarkSize = GetBookmarkSize,
    .ComputeKey = order::ComputeKey,
    .InsertKey = order::InsertKey,
    .ReplaceKey = order::ReplaceKey,
    .SetToKey = order::SetToKey,
    .SetToBegin = order::SetToBegin,
    .SetToEnd = order::SetToEnd,
    .GetPositionKey = order::GetPositionKey,
    .SetToPositionKey = order::SetToPositionKey,
    .CompareWithKey = order::CompareWithKey,
    .GetBookmark = order::GetBookmark,
    .SetToBookmark = order::SetToBookmark,
    .CompareBookmarks = order::CompareBookmarks,
    .GetNextRecord = order::GetNextRecord,
    .GetPriorRecord = order::GetPriorRecord,
    .GetRecord = order::GetRecord,
    .GetRelativeRecord = order::GetRelativeRecord,
    .MoveRelative = order::MoveRelative,
    .MatchesName = MatchesName,
    .SetPendingStatus = SetPendingStatusOf,
    .GetTagUseCount = GetTagUseCount,
    .FlushTag = FlushTag,
    .NoOperation = NoOperation,
    .BeginUpdate = BeginUpdate,
    .EndUpdate = EndUpdate,
    .Close = Close,
    .SetHints = SetHints,
    .SetSplitPercent = SetSplitPercent,
    .SetRange = order::SetRange,
    .CopyPosition = order::CopyPosition,
    .ReadRecordBlock = order::ReadRecordBlock,
    .SetSoftDelete = SetSoftDelete,
    .SetFilterState = SetFilterState,
    .AppendSorted = order::AppendSorted,
    .GetKeyObjects = GetKeyObjects,
    .FlushOrder = FlushOrder,
    .SetRebuildFlag = SetRebuildFlag,
    .GetRecordForKey = order::GetRecordForKey,
    .KeysEqual = order::KeysEqual,
    .DeleteRecord = order::DeleteRecord,
    .ModifyRecord = order::ModifyRecord,
    .RecallRecord = order::RecallRecord,
    .FillRangeBitmap = order::FillRangeBitmap,
    .InsertRecord = order::InsertRecord,
    .SetOrderProp = SetOrderProp,
    .ReadUpdateCounter = ReadUpdateCounter,
    .RenameOrder = RenameOrder,
    .CountRecords = order::CountRecords,
};

// The tag name is not set here: OpenIndexOrders leaves it so to get every tag, and OpenIndexOrder
// fills it in.
TagOpenRequest TagRequestFor(const TableCursor* c, const char* path) {
  const DbfFile* f = c->file;
  TagOpenRequest request{};
  request.indexPath = path;
  request.temporary = f->temporary != 0;
  request.readOnlyRequest = c->openMode;
  request.shareMode = c->shareMode;
  request.fields = f->nativeDescs;
  request.fieldCount = f->fieldCount;
  request.languageDriver = f->languageDriver;
  request.languageId = f->header[dbf::kLanguageId];
  // A protected table's index files are enciphered with the table's key.
  request.tableKey = f->enciphered ? f->tableKey : nullptr;
  request.expressionService = BuildExpressionKey;
  return request;
}

Result OpenIndexOrders(TableCursor* c, const char* path) {
  if (!path || !path[0]) return ErrIndexNotFound;
  char key[kMaxPath + 1];
  // The key is the form in which open orders hold their file's path, so the duplicate check and
  // the tag open must both use it and not the caller's spelling.
  if (!IndexPathKey(path, key)) return ErrBadIndexName;
  if (HasOrderOf(c, key)) return ErrIndexAlreadyOpen;
  const TagOpenRequest request = TagRequestFor(c, key);
  IndexTag* tags[mdx::kMaxTags] = {};
  uint16_t count = 0;
  if (Result r = OpenTags(request, tags, mdx::kMaxTags, &count)) return r;
  IndexOrder* first = nullptr;
  // tail is the link the next order goes into, which keeps the file's tag order without walking
  // the list.
  IndexOrder** tail = &first;
  Result r = 0;
  uint16_t i = 0;
  for (; i < count && r == 0; ++i) {
    IndexOrder* o = nullptr;
    r = NewOrder(c, tags[i], &o);
    if (r == 0) {
      *tail = o;
      tail = &o->next;
    }
  }
  if (r) {
    // The orders made so far close their tags; the tags without an order close here.
    for (IndexOrder* o = first; o;) {
      // Close frees the order, so its link is read first.
      IndexOrder* next = o->next;
      o->ops->Close(o);
      o = next;
    }
    // The loop above still counts i up after a failure, so the failed tag is i - 1. With 5 tags
    // and a failure at tag 2, i is 3: the orders close tags 0 and 1, this loop tags 2, 3 and 4.
    for (uint16_t k = i - 1; k < count; ++k) tags[k]->ops->CloseTag(tags[k]);
    return r;
  }
  // The new orders join the cursor's list only now that all of them exist, so a failure before
  // this needs no unlinking.
  IndexOrder** end = &c->orders;
  while (*end) end = &(*end)->next;
  *end = first;
  return 0;
}

Result OpenIndexOrder(TableCursor* c, const char* path, const char* tag, IndexOrder** order) {
  *order = nullptr;
  if (!path || !path[0]) return ErrIndexNotFound;
  char key[kMaxPath + 1];
  if (!IndexPathKey(path, key)) return ErrBadIndexName;
  char name[mdx::kEntryNameSize + 1] = {};
  if (tag && tag[0]) {
    // A longer name is refused before the copy, so name always has room for it and its terminator.
    if (std::strlen(tag) >= mdx::kEntryNameSize) return ErrIndexNotFound;
    std::strcpy(name, tag);
    EngineLdUpperName(c->file->languageDriver, name);
  } else {
    const char* dot = std::strrchr(key, '.');
    // A dot followed by a slash belongs to a directory: in "/data.x/orders" the last dot starts
    // ".x/orders", so the file has no extension and is not taken for an MDX file.
    if (dot && !std::strchr(dot, '/') && SameAsciiText(dot + 1, "MDX")) return ErrIndexNotFound;
  }
  IndexOrder* open = nullptr;
  // A result of 0 means an order was found, which here is the failure.
  if (FindOrder(c, key, name[0] ? name : nullptr, 0, &open) == 0) return ErrIndexAlreadyOpen;
  TagOpenRequest request = TagRequestFor(c, key);
  request.tagName = name[0] ? name : nullptr;
  IndexTag* t = nullptr;
  uint16_t count = 0;
  if (Result r = OpenTags(request, &t, 1, &count)) return r;
  IndexOrder* o = nullptr;
  if (Result r = NewOrder(c, t, &o)) {
    // NewOrder has freed its order but not the tag, so the tag is closed here.
    t->ops->CloseTag(t);
    return r;
  }
  LinkOrder(c, o, nullptr);
  *order = o;
  return 0;
}

Result OpenIndex(TableCursor* c, const char* path, uint16_t, uint16_t) { return OpenIndexOrders(c, path); }

Result CloseIndex(TableCursor* c, const char* path, uint16_t) {
  char key[kMaxPath + 1];
  // A path that cannot be turned into a key cannot match an open order, so it counts as not found,
  // where opening answers ErrBadIndexName.
  if (!path || !IndexPathKey(path, key)) return ErrIndexNotFound;
  Result last = 0;
  bool found = false;
  bool referred = false;
  // at is the link that leads to the current order. Taking an order out rewrites that link, so at
  // then moves on without being advanced.
  for (IndexOrder** at = &c->orders; *at;) {
    IndexOrder* o = *at;
    if (std::strcmp(o->tag->file->path, key) != 0) {
      at = &o->next;
      continue;
    }
    found = true;
    // The production index stays open as long as the cursor: it is only written back.
    if (order::DescWord(o, kIndexDescMaintained)) {
      // An order kept open still counts as found, so closing a production index succeeds unless
      // its write-back fails. A failure does not stop the loop; the last one is returned.
      if (Result r = o->ops->FlushTag(o)) last = r;
      at = &o->next;
      continue;
    }
    *at = o->next;
    // Close would drop the watch too but ignores the answer, which is needed here to know whether
    // a rebuild is due.
    if (ForgetObjectInFilters(c->filters, &o->versionWatch)) referred = true;
    if (Result r = o->ops->Close(o)) last = r;
  }
  if (!found) return ErrIndexNotFound;
  // The rebuild runs once, after every matching order has been handled, and its error is reported
  // only if no earlier one is waiting.
  if (referred)
    if (Result r = c->ops->RebuildFilterBitmap(c, kRebuildFromScratch); r && !last) last = r;
  return last;
}
