// Index files opened for the engine's inspection: every tag of an index file of a cursor's
// table, walked and checked through the tags' own operations (abi/index_inspection.h).
#include "abi/index_inspection.h"

#include <cstring>

#include "abi/cursor_adapter.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "keys/numeric_key.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_check.h"
#include "storage/index/index_file.h"
#include "storage/index/index_tag.h"

// The handle of one inspection. The first count entries of tags are open and are closed with it.
// The cursor is only borrowed and must outlive the handle, because the check reads records through
// its file.
struct IndexInspection {
  TableCursor* cursor;
  IndexTag* tags[mdx::kMaxTags];
  uint16_t count;
};

namespace {

// Fits the table's own record read to the callback of the index check; the context is the DbfFile.
// If the read sets no image, the caller gets null.
Result ReadRecord(void* context, uint32_t record, const uint8_t** out) {
  auto* f = static_cast<DbfFile*>(context);
  uint8_t* image = nullptr;
  const Result r = f->ops->ReadRecord(f, record, &image);
  *out = image;
  return r;
}

// Carries the caller's sink and its context through the single context pointer that the check
// passes on.
struct SinkContext {
  InspectionFindingSink sink;
  void* context;
};

void Forward(void* context, const char* text) {
  auto* s = static_cast<SinkContext*>(context);
  s->sink(s->context, text);
}

}  // namespace

// Both outputs are cleared first, so a failed open leaves a null handle and a count of 0. A null
// or empty path selects the table's companion index file.
Result XBINDEXOPEN(CursorAdapter* cursor, const char* path, IndexInspection** inspection, uint16_t* tagCount) {
  if (!cursor || !cursor->tableCursor || !inspection || !tagCount) return ErrInvalidParameter;
  *inspection = nullptr;
  *tagCount = 0;
  TableCursor* c = cursor->tableCursor;
  DbfFile* f = c->file;
  // Declared outside the branch because path may point into it until the tags are open.
  char production[kMaxPath + 1];
  if (!path || !path[0]) {
    if (!dbf::CompanionPath(f->path, 'X', production, sizeof production)) return ErrInvalidFileName;
    path = production;
  }
  auto* view = static_cast<IndexInspection*>(EngineAllocZeroed(1, sizeof(IndexInspection)));
  if (!view) return ErrNoMemory;
  view->cursor = c;
  TagOpenRequest request = TagRequestFor(c, path);
  request.readOnlyRequest = 1;  // an inspection only reads
  if (Result r = OpenTags(request, view->tags, mdx::kMaxTags, &view->count)) {
    EngineFree(view);
    return r;
  }
  *inspection = view;
  *tagCount = view->count;
  return 0;
}

// Tags are numbered from 0, so with a count of 3 the last valid number is 2. The description is
// copied out, so it stays usable after the inspection is closed.
Result XBINDEXTAG(IndexInspection* inspection, uint16_t tag, InspectedTag* out) {
  if (!inspection || !out || tag >= inspection->count) return ErrInvalidParameter;
  const IndexTag* t = inspection->tags[tag];
  std::memcpy(out->desc, t->desc, sizeof out->desc);
  out->typeLetter = static_cast<char>(t->header[mdx::kTagKeyType]);
  out->reserved = 0;
  out->keyType = t->key.keyType;
  return 0;
}

// Calls the visitor for each key in index order, or backwards when reverse is set. A visitor that
// returns non-zero ends the walk, and that counts as success just like reaching the end.
Result XBINDEXWALK(IndexInspection* inspection, uint16_t tag, uint16_t reverse, InspectedKeyVisitor visit,
                   void* context) {
  if (!inspection || !visit || tag >= inspection->count) return ErrInvalidParameter;
  IndexTag* t = inspection->tags[tag];
  uint8_t key[kMaxKeyLength];
  TagPath path{};
  // The path and the visitor's record share this one buffer, which each step overwrites. A visitor
  // that wants to keep a key has to copy it.
  path.key = key;
  InspectedKey k{};
  k.key = key;
  k.length = t->layout.keyLength;
  k.keyType = t->key.keyType;
  Result r = reverse ? t->ops->GoLast(t, &path) : t->ops->GoFirst(t, &path);
  while (r == 0) {
    k.record = path.recordNumber;
    // Cleared for each key, so the text is empty for key types other than kKeyBcd.
    k.decimal[0] = '\0';
    if (k.keyType == kKeyBcd) NumericKeyText(key, k.decimal, sizeof k.decimal);
    if (visit(context, &k)) return 0;
    int32_t moved = 0;
    r = t->ops->Skip(t, &path, reverse ? -1 : 1, &moved);
  }
  // Running off either end is the normal finish. A tag whose first move already reports it gives 0
  // without a visit.
  return r == ErrEndOfTable || r == ErrBeginOfTable ? Result{0} : r;
}

// The caller provides room in checks for one entry per tag, the count that XBINDEXOPEN returned.
Result XBINDEXCHECK(IndexInspection* inspection, InspectionFindingSink sink, void* context, InspectedTagCheck* checks,
                    uint32_t* fileFaults) {
  if (!inspection || !sink || !checks || !fileFaults || inspection->count == 0) return ErrInvalidParameter;
  DbfFile* f = inspection->cursor->file;
  uint32_t count = 0;
  // The count is refreshed first because it goes into the record source that the keys are checked
  // against.
  if (Result r = f->ops->RefreshRecordCount(f, &count)) return r;
  const RecordSource records{count, ReadRecord, f};
  SinkContext forward{sink, context};
  TagCheckSummary summaries[mdx::kMaxTags] = {};
  // The tags were opened from one path, so the file of the first serves for all. The test for a
  // count of 0 above makes sure that there is a first.
  const Result r = CheckIndex(inspection->tags[0]->file, inspection->tags, inspection->count, &records,
                              CheckSink{Forward, &forward}, summaries, fileFaults);
  // The summaries are handed over even when the check failed; entries it did not reach are zero
  // from the initialisation.
  for (uint16_t i = 0; i < inspection->count; ++i)
    checks[i] = InspectedTagCheck{summaries[i].keys, summaries[i].nodes, summaries[i].depth, 0, summaries[i].faults};
  return r;
}

// A failing tag does not stop the others from being closed, and the last failure is the one
// returned. The handle is freed in either case and must not be used again, even after an error.
Result XBINDEXCLOSE(IndexInspection* inspection) {
  if (!inspection) return ErrInvalidParameter;
  Result last = 0;
  for (uint16_t i = 0; i < inspection->count; ++i)
    if (Result r = inspection->tags[i]->ops->CloseTag(inspection->tags[i])) last = r;
  EngineFree(inspection);
  return last;
}
