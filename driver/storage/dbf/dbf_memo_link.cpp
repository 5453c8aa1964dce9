#include "storage/dbf/dbf_memo_link.h"

#include "storage/memo/memo_file.h"

namespace dbf {

Result OpenTableMemo(DbfFile* file, MemoNeed need) {
  uint16_t readOnly = file->readOnly;
  uint16_t shared = file->unshared ? 0 : 1;
  switch (need) {
    case MemoNeed::None: return 0;
    case MemoNeed::Foreign: return ErrForeignMemo;
    case MemoNeed::Dbt3: return OpenDbt3Memo(file->memoPath, readOnly, file->shareMode, shared, &file->memo);
    case MemoNeed::Dbt4:
      return OpenDbt4Memo(file->memoPath, readOnly, file->shareMode, shared, file->tableKey, &file->memo);
  }
  return ErrInvalidParameter;
}

}  // namespace dbf
