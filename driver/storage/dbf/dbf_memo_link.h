// The link between a table and its memo file at open: the memo object the table's fields
// need, in the DBT form the version byte names; a missing DBT file and the FPT file of a 0xF5
// table go to the memo decision.
#pragma once
#include "storage/dbf/dbf_file.h"
#include "storage/dbf/dbf_header_check.h"

namespace dbf {

// Sets file->memo for a table whose fields need a memo file (file->memoNeed): the DBT file at
// file->memoPath, or what the memo decision makes of its absence or of the foreign memo
// (forReading: the open asked for read-only access); memoNeed then names what a parked object
// taken back opens again.
Result OpenTableMemo(DbfFile* file, bool forReading);

// A parked object taken back: its memo object opened again as the decision left it, the DBT or
// the FPT file. A table opened without memo data, and a memo file that cannot be opened, answer
// a failure, so that the table is opened afresh and the decision asked again.
Result ReopenTableMemo(DbfFile* file);

// Opens the DBT file at file->memoPath as the table's memo object, in the form the version
// byte names, with the file object's access and sharing.
Result OpenDbtMemo(DbfFile* file);

}  // namespace dbf
