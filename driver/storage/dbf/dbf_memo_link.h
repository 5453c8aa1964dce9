// The link between a table and its memo file at open: the memo object the table's fields
// need, in the DBT form the version byte names, or the FPT file of a 0xF5 table.
#pragma once
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_check.h"

namespace dbf {

// Sets file->memo for a table whose fields need a memo file. A missing DBT file answers
// ErrMemoFileMissing, the answer with which the memo decision, which is not part of this
// build, gives up. A 0xF5 table opens its FPT file (the memo path names it) at level 25.
Result OpenTableMemo(DbfFile* file, MemoNeed need);

}  // namespace dbf
