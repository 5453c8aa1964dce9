#include "storage/dbf/dbf_memo_link.h"

#include "engine/binding.h"
#include "storage/memo/memo_file.h"

namespace dbf {

namespace {

// The FPT file beside the table is opened as it is: the driver does not convert it into a DBT,
// so there is only one choice and the application is not asked.
Result OpenForeignMemo(DbfFile* file, uint16_t shared) {
  if (Result r = EngineSetExtension(file->memoPath, file->path, "FPT")) return r;
  Result r = OpenFptMemo(file->memoPath, file->readOnly, file->shareMode, shared, &file->memo);
  if (r == 0) file->level = kLevelForeign;
  return r;
}

}  // namespace

Result OpenTableMemo(DbfFile* file, MemoNeed need) {
  uint16_t readOnly = file->readOnly;
  uint16_t shared = file->unshared ? 0 : 1;
  switch (need) {
    case MemoNeed::None: return 0;
    case MemoNeed::Foreign: return OpenForeignMemo(file, shared);
    case MemoNeed::Dbt3: return OpenDbt3Memo(file->memoPath, readOnly, file->shareMode, shared, &file->memo);
    case MemoNeed::Dbt4:
      return OpenDbt4Memo(file->memoPath, readOnly, file->shareMode, shared, file->tableKey, &file->memo);
  }
  return ErrInvalidParameter;
}

}  // namespace dbf
