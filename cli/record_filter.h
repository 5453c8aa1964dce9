// The record filter that list, count, export and eval share: --where CONDITION restricts the
// records to those for which an xBase condition holds, and --explain tells on standard error
// how the condition is answered.
#pragma once
#include <vector>

#include "options.h"
#include "orval/cursor.h"

namespace cli {

std::vector<OptionSpec> RecordFilterSpecs();

// Sets the filter of --where on the cursor and, with --explain, describes how it is answered.
// False after printing the command's failure.
bool ApplyRecordFilter(const char* command, const Options& options, orval::Cursor& cursor);

// After the walk: records the condition could not be evaluated for were left out, so the
// command did not do all it was asked; false after saying so.
bool RecordFilterComplete(const char* command, const orval::Cursor& cursor);

}  // namespace cli
