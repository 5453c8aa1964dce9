// What the commands that change a table share: their options (the table's, and how long to
// wait for a lock another program holds), the record numbers they name, the FIELD=VALUE
// arguments set on a record, and deleting and recalling records.
#pragma once
#include <string>
#include <vector>

#include "options.h"
#include "orval/locks.h"
#include "orval/record.h"
#include "table_open.h"

namespace cli {

// The table options, --wait and --index.
std::vector<OptionSpec> WriteOptionSpecs();

// Opens the table at path for writing (shared) with the index files --index names, so that
// their keys follow the changes too; a file that cannot be opened stops the command before
// anything is written. The exit status, as OpenTableArgument gives it.
int OpenTableForWriting(const char* command, const Options& options, const std::string& path, OpenedTable* table,
                        bool readsRecords);

// --wait MS ("forever" for no limit; 5000 when not given); false with *error for another value.
bool LockWaitOption(const Options& options, orval::LockOptions* wait, std::string* error);

// Sets every "FIELD=VALUE" of assignments on the record (value_input.h); the first refusal
// (an unknown field, a value that does not fit) is returned and the record may then hold the
// values set before it.
orval::Status SetAssignments(const orval::Cursor& cursor, const std::vector<std::string>& assignments,
                             orval::Record* record);

// A record number from 1.
bool ParseRecordNumber(const std::string& text, uint32_t* number);
// Shows deleted records too and stands on record number; the table's lack of it says so.
orval::Status GoToRecord(orval::Cursor& cursor, uint32_t number);

// orval delete (deleted) and orval recall: TABLE RECNO ... Every number is checked before the
// first record is changed; a record already as asked is left alone.
int MarkRecords(const char* command, const std::vector<std::string>& args, bool deleted, const char* description);

}  // namespace cli
