// The orval index commands (list, keys, check; add, drop, rebuild) and what the first three
// share: the table opened read-only with its index files (its production index and the files
// --index names).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orval/index.h"
#include "table_open.h"

namespace cli {

int IndexList(const std::vector<std::string>& args);
int IndexKeys(const std::vector<std::string>& args);
int IndexCheck(const std::vector<std::string>& args);
int IndexAdd(const std::vector<std::string>& args);
int IndexDrop(const std::vector<std::string>& args);
int IndexRebuild(const std::vector<std::string>& args);

// The --index option of the index commands.
OptionSpec IndexFileSpec(const char* help);

// Opens the table (the one positional argument) and its index files: its production index when
// it has one (or always, when withProduction and no --index is given), then each file --index
// names (relative to the current directory). kExitOk, or after the command's one-line message
// the exit status (as OpenTableArgument gives it).
int OpenIndexes(const char* command, const Options& options, bool withProduction, OpenedTable* table,
                std::vector<std::unique_ptr<orval::Index>>* indexes);

// The name a tag goes by in what is shown: its tag name, or the file name of an NDX file.
std::string TagLabel(const orval::TagInfo& tag);

}  // namespace cli
