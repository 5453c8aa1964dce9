// The link between a table and its memo file at open: the memo object the table's fields
// need, or the result that hands the table to the memo decision.
#pragma once
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_check.h"

namespace dbf {

// Sets file->memo for a table whose fields need a memo file. The memo file object and the memo
// decision are not part of this build yet, so a table that needs a DBT memo file answers
// ErrMemoFileMissing and a foreign-memo table ErrForeignMemo: the results with which the
// decision gives up.
Result OpenTableMemo(DbfFile* file, MemoNeed need);

}  // namespace dbf
