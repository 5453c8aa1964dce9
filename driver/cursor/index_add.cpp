/*
 * Makes an empty index for a table that has no records, after a chain of checks that ends before
 * anything is changed. The creation's index step does the work, and the table's header flags are
 * written afterwards if the production index is concerned.
 */
#include "cursor/index_add.h"

#include <cstring>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "abi/memo_ops.h"
#include "create/table_create.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint16_t kKindCheck = 0;
constexpr uint16_t kKindAdd = 1;
constexpr uint16_t kKindDrop = 4;
constexpr uint16_t kKindRebuild = 5;

// A maintained index counts as MDX even when its tag name is empty.
bool NamesMdx(const uint8_t* d) { return d[kIndexDescTagName] != 0 || LoadLe16(d + kIndexDescMaintained) != 0; }

// An MDX tag needs the level-4 memo form or none: a level-3 DBT or FPT table cannot take one.
bool MemoRefusesTags(const DbfFile* f) {
  if (!f->memo) return false;
  uint16_t kind = 0;
  f->memo->ops->GetMemoInfo(f->memo, &kind, nullptr, nullptr);
  return kind == kMemoKindLevel3 || kind == kMemoKindFpt;
}

}  // namespace

Result AddIndex(TableCursor* c, uint16_t perform, uint16_t kind, const void* desc, void*, TableCursor*) {
  if (!desc) return ErrInvalidParameter;
  const auto* d = static_cast<const uint8_t*>(desc);
  DbfFile* f = c->file;
  // Tested before perform is looked at, so a call that only checks gets this answer too.
  if (NamesMdx(d) && (f->level == dbf::kLevel3 || MemoRefusesTags(f))) return ErrIncompatibleForm;
  if (perform == 0 || kind == kKindCheck) return 0;
  if (kind == kKindDrop || kind == kKindRebuild) return ErrNotSupported;
  if (kind != kKindAdd) return ErrInvalidState;
  if (c->openMode == kOpenReadOnly) return ErrReadOnlyTable;
  const bool production = LoadLe16(d + kIndexDescMaintained) != 0;
  // A use count of 1 is this cursor's own.
  if (production && f->useCount != 1) return ErrTableShared;
  uint32_t records = 0;
  // The count is refreshed first, so the test for an empty table does not rest on an old number.
  if (Result r = f->ops->RefreshRecordCount(f, &records)) return r;
  if (records) return ErrNotSupported;
  // Starts from the present flag, so that comparing the two afterwards shows whether the creation
  // step changed it.
  uint16_t hasProduction = f->hasProductionIndex;
  if (Result r = AddTableIndexes(f->path, f->nativeDescs, f->fieldCount, f->languageDriver, d, 1, 0, nullptr, nullptr,
                                 f->temporary != 0, &hasProduction, f->tagFlags))
    return r;
  if (hasProduction == f->hasProductionIndex && !production) return 0;
  f->hasProductionIndex = hasProduction;
  if (f->level == dbf::kLevel3) f->level = dbf::kLevel4;
  return f->ops->WriteTagFlags(f, 1);
}
