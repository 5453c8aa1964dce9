// The index files of a creation or of indexes added to a table: each working slot made into an
// empty MDX tag or a new NDX file, from the last slot to the first.
#pragma once
#include <cstdint>

#include "create/create_options.h"
#include "create/index_rules.h"
#include "create/table_remove.h"

// Creates the slots' indexes for the table at tablePath, noting each file or tag in files. The
// production slots' file is the table's production index; uniqueNames moves an NDX name on to
// the next free one when its file exists. *failed names the file of a failure. An MDX file that
// existed is copied aside before it gets a tag (the copy is put back on undo); a new one is
// created.
Result CreateIndexFiles(const char* tablePath, IndexSlot* slots, uint16_t count, const CreateSettings& settings,
                        bool uniqueNames, CreatedFiles* files, const char** failed);
