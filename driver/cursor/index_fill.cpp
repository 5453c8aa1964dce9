#include "cursor/index_fill.h"

#include "abi/byte_order.h"
#include "abi/sort_service.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_file.h"

namespace {

constexpr uint16_t kFillSplitPercent = 100;
constexpr uint16_t kSplitPercent = 66;
constexpr uint16_t kKeyField = 2;
constexpr uint16_t kKeyRecordField = 1;

void NoSortProgress() {}

// The caller's target, its order made ready for a fill: nodes packed full, marked out of date,
// after its last key, written with the write-behind hint.
struct FillingTarget {
  FillTarget base;
  FillTarget* inner;
  IndexOrder* order;  // once handed out
  bool marked;        // its tag carries the rebuild flag
};

Result PrepareForFill(FillTarget* self, IndexOrder** order) {
  auto* t = reinterpret_cast<FillingTarget*>(self);
  if (Result r = t->inner->Prepare(t->inner, &t->order)) return r;
  IndexOrder* o = t->order;
  if (Result r = o->ops->SetSplitPercent(o, kFillSplitPercent)) return r;
  if (Result r = o->ops->SetRebuildFlag(o, 1, 1)) return r;
  t->marked = true;
  if (Result r = o->ops->SetToEnd(o)) return r;
  o->ops->SetHints(o, 0, 1);
  *order = o;
  return 0;
}

// The key table, the progress reports and the sort.
Result Fill(TableCursor* c, IndexOrder* keys, FillingTarget* target) {
  TableCursor* k = nullptr;
  if (Result r = OpenKeyTable(c, keys, &target->base, &k)) return r;
  uint8_t desc[kIndexDescSize];
  Result r = keys->ops->GetOrderDesc(keys, desc);
  if (r == 0) r = ReportBuildProgress(c, 0);
  if (r == 0) {
    SortParameters p{};
    p.source = {k, c->database, reinterpret_cast<void*>(&NoSortProgress)};
    p.destination = p.source;
    p.fields[0] = kKeyField;
    p.fields[1] = kKeyRecordField;
    p.descending[0] = LoadLe16(desc + kIndexDescDescending) ? 1 : 0;
    r = EngineSortTable(&p);
  }
  if (target->order) target->order->ops->SetHints(target->order, 0, 0);
  ReportBuildProgress(c, 100);
  const Result closed = CloseKeyTable(k);
  return r ? r : closed;
}

// After a fill: the blocks written back (a file nobody else can share only now: they must be
// on disk before the tag is marked up to date there) and the mark taken off.
Result Finish(IndexOrder* o) {
  if (Result r = o->ops->FlushTag(o)) return r;
  const IndexFile* f = o->tag->file;
  if (f->unlocked && !f->temporary)
    if (Result r = o->ops->FlushOrder(o)) return r;
  return o->ops->SetRebuildFlag(o, 0, 0);
}

}  // namespace

Result BuildIndex(TableCursor* c, IndexOrder* keys, FillTarget* target, IndexOrder** built) {
  *built = nullptr;
  uint32_t records = 0;
  if (Result r = c->file->ops->RefreshRecordCount(c->file, &records)) return r;
  FillingTarget filling{{PrepareForFill}, target, nullptr, false};
  Result r = records ? Fill(c, keys, &filling) : Result{0};
  IndexOrder* o = filling.order;
  if (r == 0 && !o) r = target->Prepare(target, &o);
  if (r == 0 && filling.marked) r = Finish(o);
  if (o) o->ops->SetSplitPercent(o, kSplitPercent);
  if (r == 0) r = o->ops->SetToBegin(o);
  *built = o;
  return r;
}
