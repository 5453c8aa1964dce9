#include "cursor/index_build.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "abi/memo_ops.h"
#include "create/table_create.h"
#include "create/table_remove.h"
#include "cursor/index_fill.h"
#include "cursor/index_order.h"
#include "cursor/order_list.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "expr/filter_eval.h"
#include "frame/ascii_text.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"
#include "storage/memo/memo_file.h"

namespace {

constexpr int16_t kRebuildFromScratch = 1;

// The index a description names: its file (the production index beside the table for a
// maintained one) and its MDX tag.
struct Named {
  char path[kMaxPath + 1];
  char tag[kIndexDescTagNameSize + 1];
  bool mdx;
  bool production;
};

Result NameOf(const TableCursor* c, const uint8_t* desc, Named* n) {
  *n = Named{};
  std::memcpy(n->tag, desc + kIndexDescTagName,
              strnlen(reinterpret_cast<const char*>(desc + kIndexDescTagName), kIndexDescTagNameSize));
  n->production = LoadLe16(desc + kIndexDescMaintained) != 0;
  n->mdx = n->tag[0] || n->production;
  if (n->production) {
    return dbf::CompanionPath(c->file->path, 'X', n->path, sizeof n->path) ? Result{0} : Result{ErrInvalidFileName};
  }
  const size_t length = strnlen(reinterpret_cast<const char*>(desc + kIndexDescPath), kIndexDescPathSize);
  if (length == 0 || length == kIndexDescPathSize) return ErrIndexNotFound;
  std::memcpy(n->path, desc + kIndexDescPath, length);
  return 0;
}

const char* TagOf(const Named& n) { return n.mdx ? n.tag : nullptr; }

// A protected table's index files are enciphered with its key.
const uint16_t* KeyOf(const DbfFile* f) { return f->enciphered ? f->tableKey : nullptr; }

bool SameFile(const IndexOrder* o, const char* path) {
  char key[kMaxPath + 1];
  return IndexPathKey(path, key) && std::strcmp(o->tag->file->path, key) == 0;
}

bool HasOrderOfFile(const TableCursor* c, const char* path) {
  for (const IndexOrder* o = c->orders; o; o = o->next)
    if (SameFile(o, path)) return true;
  return false;
}

bool IsProductionOrder(const IndexOrder* o) { return LoadLe16(o->tag->desc + kIndexDescMaintained) != 0; }

uint16_t TagUsers(IndexOrder* o) {
  uint16_t users = 0;
  o->ops->GetTagUseCount(o, &users);
  return users;
}

// Takes the order out of the cursor's list and closes it; *referred is set when a filter's
// record set depended on it.
Result Discard(TableCursor* c, IndexOrder* o, bool* referred) {
  for (IndexOrder** at = &c->orders; *at; at = &(*at)->next) {
    if (*at != o) continue;
    *at = o->next;
    break;
  }
  if (ForgetObjectInFilters(c->filters, &o->versionWatch)) *referred = true;
  return o->ops->Close(o);
}

// An order opened only for a build goes again, but for the production index's, which stays
// open as long as the cursor.
Result Release(TableCursor* c, IndexOrder* o, bool* referred) {
  if (IsProductionOrder(o) || c->file->temporary) return 0;
  return Discard(c, o, referred);
}

Result RebuildFilters(TableCursor* c, bool referred) {
  return referred ? c->ops->RebuildFilterBitmap(c, kRebuildFromScratch) : Result{0};
}

// Whatever the cursor has of the file written to it, so that the creation copies and changes
// what the file holds.
Result WriteBackFile(TableCursor* c, const char* path) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (!SameFile(o, path)) continue;
    if (Result r = o->ops->FlushTag(o)) return r;
    if (o->tag->file->unlocked && !o->tag->file->temporary)
      if (Result r = o->ops->FlushOrder(o)) return r;
  }
  return 0;
}

// Makes the described index, empty, and records a new production tag in the table's header:
// the production-index flag, the field's own tag flag, and a level-3 table becomes level 4.
Result MakeIndex(TableCursor* c, const uint8_t* desc) {
  DbfFile* f = c->file;
  uint16_t production = 0;
  auto* flags = static_cast<uint16_t*>(EngineAllocZeroed(1, sizeof(uint16_t) * (f->fieldCount + 1u)));
  if (!flags) return ErrNoMemory;
  Result r = AddTableIndexes(f->path, f->nativeDescs, f->fieldCount, f->languageDriver, desc, 1, 0, nullptr, nullptr,
                             false, &production, flags, KeyOf(f));
  if (r == 0 && production) {
    bool changed = !f->hasProductionIndex;
    f->hasProductionIndex = 1;
    for (uint16_t i = 0; i < f->fieldCount; ++i) {
      if (flags[i] && !f->tagFlags[i]) changed = true;
      if (flags[i]) f->tagFlags[i] = 1;
    }
    const bool raised = f->level == dbf::kLevel3;
    if (raised) f->level = dbf::kLevel4;
    if (changed || raised) r = f->ops->WriteTagFlags(f, 1);
  }
  EngineFree(flags);
  return r;
}

// The field whose own production tag the order is: a single-field key of the production index
// on a tag that bears the field's name. 0 for any other.
uint16_t OwnFieldOf(const TableCursor* c, IndexOrder* o) {
  const uint8_t* d = o->tag->desc;
  if (!IsProductionOrder(o) || LoadLe16(d + kIndexDescKeyFieldCount) != 1) return 0;
  const uint16_t field = LoadLe16(d + kIndexDescKeyFields);
  if (field == 0 || field > c->file->fieldCount) return 0;
  return EngineLdCompareNames(c->file->languageDriver, c->file->nativeDescs[field - 1].name, o->tag->tagName) == 0
             ? field
             : 0;
}

// A fill into the order the keys come from: an index just made.
struct SameOrder {
  FillTarget base;
  IndexOrder* order;
};

Result HandOutSame(FillTarget* self, IndexOrder** order) {
  *order = reinterpret_cast<SameOrder*>(self)->order;
  return 0;
}

// Takes the incomplete mark off an MDX file whose unfinished tag went again.
void ClearIncomplete(const TableCursor* c, const char* path) {
  if (!EngineFileExists(path)) return;
  const IndexOpenRequest request{path,          false, false, 0, c->shareMode, c->file->header[dbf::kLanguageId],
                                 KeyOf(c->file)};
  IndexFile* f = nullptr;
  bool alreadyOpen = false, isMdx = false;
  uint16_t tags = 0;
  if (OpenIndexFile(request, &f, &alreadyOpen, &isMdx, &tags) != 0) return;
  if (isMdx && f->header[mdx::kIncompleteFlag]) SetIncomplete(f, 0);
  CloseIndexFile(f);
}

Result Add(TableCursor* c, const uint8_t* desc) {
  Named n;
  if (Result r = NameOf(c, desc, &n)) return r;
  IndexOrder* o = nullptr;
  Result r = OpenIndexOrder(c, n.path, TagOf(n), &o);
  bool referred = false;
  if (r == 0) {
    Discard(c, o, &referred);
    return ErrTagExists;
  }
  if (r == ErrIndexAlreadyOpen) return ErrTagExists;
  const bool hadOrder = HasOrderOfFile(c, n.path);
  if (hadOrder)
    if (Result w = WriteBackFile(c, n.path)) return w;
  ProductionState saved{};
  if (Result s = SaveProductionState(c->file, &saved)) return s;
  r = MakeIndex(c, desc);
  if (r == 0) r = OpenIndexOrder(c, n.path, TagOf(n), &o);
  if (r == 0) {
    SameOrder same{{HandOutSame}, o};
    IndexOrder* built = nullptr;
    r = BuildIndex(c, o, &same.base, &built);
    if (r) {
      // The add did not happen: the index goes again and the table's header is as it was.
      Discard(c, o, &referred);
      if (RemoveIndex(n.path, TagOf(n), c->file->languageDriver, nullptr, KeyOf(c->file)) == 0) {
        if (n.mdx) ClearIncomplete(c, n.path);
        RestoreProductionState(c->file, saved);
      }
    } else if (!hadOrder) {
      r = Release(c, o, &referred);
    }
  }
  EngineFree(saved.tagFlags);
  return r;
}

Result Drop(TableCursor* c, const uint8_t* desc) {
  Named n;
  if (Result r = NameOf(c, desc, &n)) return r;
  DbfFile* f = c->file;
  IndexOrder* o = nullptr;
  uint16_t ownField = 0;
  bool referred = false;
  if (FindOrder(c, n.path, TagOf(n), 0, &o) == 0) {
    if (TagUsers(o) != 1) return ErrTableShared;
    ownField = OwnFieldOf(c, o);
    if (Result r = Discard(c, o, &referred)) return r;
  }
  bool fileDeleted = false;
  Result r = RemoveIndex(n.path, TagOf(n), f->languageDriver, &fileDeleted, KeyOf(f));
  if (r == 0 && (ownField || (fileDeleted && n.production))) {
    if (ownField) f->tagFlags[ownField - 1] = 0;
    if (fileDeleted && n.production) f->hasProductionIndex = 0;
    r = f->ops->WriteTagFlags(f, 0);
  }
  const Result rebuilt = RebuildFilters(c, referred);
  return r ? r : rebuilt;
}

// The description an index is made again from: the order's own, naming its file as opened.
void DescriptionOf(IndexOrder* o, uint8_t* desc) {
  o->ops->GetOrderDesc(o, desc);
  StoreLe16(desc + kIndexDescOutOfDate, 0);
  const size_t length = std::strlen(o->tag->file->path);
  std::memset(desc + kIndexDescPath, 0, kIndexDescPathSize);
  if (length < kIndexDescPathSize) std::memcpy(desc + kIndexDescPath, o->tag->file->path, length);
}

// A rebuild's target: the index of an order removed and made again from the order's own
// description, when the first sorted entries are ready for it.
struct Replacement {
  FillTarget base;
  TableCursor* cursor;
  IndexOrder* old;
  uint8_t desc[kIndexDescSize];
  char path[kMaxPath + 1];
  char tag[kIndexDescTagNameSize + 1];
  bool mdx;
  bool replaced;  // the old order is gone
  bool referred;  // a filter had used it
};

Result Replace(FillTarget* self, IndexOrder** order) {
  auto* p = reinterpret_cast<Replacement*>(self);
  TableCursor* c = p->cursor;
  p->replaced = true;
  if (Result r = Discard(c, p->old, &p->referred)) return r;
  const char* tag = p->mdx ? p->tag : nullptr;
  if (Result r = RemoveIndex(p->path, tag, c->file->languageDriver, nullptr, KeyOf(c->file))) return r;
  if (Result r = WriteBackFile(c, p->path)) return r;
  if (Result r = MakeIndex(c, p->desc)) return r;
  return OpenIndexOrder(c, p->path, tag, order);
}

void ReplacementOf(TableCursor* c, IndexOrder* o, Replacement* p) {
  p->base.Prepare = Replace;
  p->cursor = c;
  p->old = o;
  DescriptionOf(o, p->desc);
  std::strcpy(p->path, o->tag->file->path);
  p->mdx = o->tag->isMdx != 0;
  if (p->mdx) std::strcpy(p->tag, o->tag->tagName);
}

Result RebuildOne(TableCursor* c, const uint8_t* given) {
  Named n;
  if (Result r = NameOf(c, given, &n)) return r;
  IndexOrder* o = nullptr;
  const bool wasOpen = FindOrder(c, n.path, TagOf(n), 0, &o) == 0;
  if (!wasOpen && OpenIndexOrder(c, n.path, TagOf(n), &o) != 0) return ErrIndexNotFound;
  bool referred = false;
  if (TagUsers(o) != 1) {
    if (!wasOpen) Discard(c, o, &referred);
    return ErrTableShared;
  }
  Replacement p{};
  ReplacementOf(c, o, &p);
  IndexOrder* built = nullptr;
  Result r = BuildIndex(c, o, &p.base, &built);
  IndexOrder* now = p.replaced ? built : o;
  if (now && !wasOpen)
    if (Result g = Release(c, now, &referred); g && !r) r = g;
  const Result rebuilt = RebuildFilters(c, referred || p.referred);
  return r ? r : rebuilt;
}

}  // namespace

Result SaveProductionState(const DbfFile* f, ProductionState* s) {
  s->hasProductionIndex = f->hasProductionIndex;
  s->level = f->level;
  s->tagFlags = static_cast<uint16_t*>(EngineAllocZeroed(1, sizeof(uint16_t) * (f->fieldCount + 1u)));
  if (!s->tagFlags) return ErrNoMemory;
  std::memcpy(s->tagFlags, f->tagFlags, sizeof(uint16_t) * f->fieldCount);
  return 0;
}

Result RestoreProductionState(DbfFile* f, const ProductionState& s) {
  const bool changed = f->hasProductionIndex != s.hasProductionIndex ||
                       std::memcmp(f->tagFlags, s.tagFlags, sizeof(uint16_t) * f->fieldCount) != 0;
  f->hasProductionIndex = s.hasProductionIndex;
  f->level = s.level;
  std::memcpy(f->tagFlags, s.tagFlags, sizeof(uint16_t) * f->fieldCount);
  return changed ? f->ops->WriteTagFlags(f, 0) : Result{0};
}

Result AddIndex(TableCursor* c, uint16_t perform, uint16_t kind, const void* given, void*, TableCursor*) {
  if (!given) return ErrInvalidParameter;
  const auto* desc = static_cast<const uint8_t*>(given);
  DbfFile* f = c->file;
  const bool production = LoadLe16(desc + kIndexDescMaintained) != 0;
  const bool mdx = desc[kIndexDescTagName] != 0 || production;
  if (perform == 0) return f->level == dbf::kLevel3 && mdx ? Result{ErrIncompatibleForm} : Result{0};
  if (mdx && f->memo) {
    uint16_t memoKind = 0, headerSize = 0, blockSize = 0;
    if (f->memo->ops->GetMemoInfo(f->memo, &memoKind, &headerSize, &blockSize) == 0 &&
        (memoKind == kMemoKindLevel3 || memoKind == kMemoKindFpt))
      return ErrIncompatibleForm;
  }
  if (production) {
    if (f->shareMode != kShareExclusive || f->useCount != 1) return ErrTableShared;
    for (IndexOrder* o = c->orders; o; o = o->next)
      if (TagUsers(o) != 1) return ErrTableShared;
    if (kind != kAddIndexCheck && c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  }
  switch (kind) {
    case kAddIndexCheck: return 0;
    case kAddIndexAdd: return Add(c, desc);
    case kAddIndexDrop: return Drop(c, desc);
    case kAddIndexRebuild: return RebuildOne(c, desc);
    default: return ErrInvalidState;
  }
}

Result RegenerateIndexes(TableCursor* c, uint16_t* filterReferred) {
  if (filterReferred) *filterReferred = 0;
  DbfFile* f = c->file;
  if (f->shareMode != kShareExclusive) return ErrExclusiveNeeded;
  if (f->useCount != 1) return ErrTableShared;
  uint16_t count = 0;
  for (IndexOrder* o = c->orders; o; o = o->next, ++count) {
    if (TagUsers(o) != 1) return ErrTableShared;
    if (IsProductionOrder(o) && c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  }
  if (count == 0) return 0;
  auto* replacements =
      static_cast<Replacement*>(EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(Replacement) * count)));
  if (!replacements) return ErrNoMemory;
  uint16_t i = 0;
  for (IndexOrder* o = c->orders; o; o = o->next) ReplacementOf(c, o, &replacements[i++]);
  // Each index is made again and filled in turn, whatever failed before it, so that a failure
  // loses no other index; a cancellation stops at the index it came in, which is left as it was.
  Result first = 0;
  bool referred = false;
  for (i = 0; i < count; ++i) {
    Replacement& p = replacements[i];
    IndexOrder* built = nullptr;
    const Result r = BuildIndex(c, p.old, &p.base, &built);
    referred = referred || p.referred;
    if (r && !first) first = r;
    if (r == ErrInconsistent) break;
  }
  EngineFree(replacements);
  if (referred && filterReferred) *filterReferred = 1;
  const Result rebuilt = RebuildFilters(c, referred);
  return first ? first : rebuilt;
}
