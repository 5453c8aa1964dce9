// The link between a table and its memo file at open: the memo object the table's fields
// need, in the DBT form the version byte names.
#pragma once
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_check.h"

namespace dbf {

// Sets file->memo for a table whose fields need a memo file. A missing DBT file answers
// ErrMemoFileMissing and a table whose memo file is in the foreign form ErrForeignMemo: the
// answers with which the memo decision, which is not part of this build, gives up.
Result OpenTableMemo(DbfFile* file, MemoNeed need);

}  // namespace dbf
