#include "storage/dbf/dbf_memo_link.h"

namespace dbf {

Result OpenTableMemo(DbfFile* file, MemoNeed need) {
  (void)file;
  switch (need) {
    case MemoNeed::None: return 0;
    case MemoNeed::Foreign: return ErrForeignMemo;
    case MemoNeed::Dbt3:
    case MemoNeed::Dbt4: return ErrMemoFileMissing;
  }
  return ErrMemoFileMissing;
}

}  // namespace dbf
