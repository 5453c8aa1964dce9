// What the read commands told about a damaged table, checked against the table's own bytes:
// no run crashes or overruns, an exit 1 names a result code, every record printed is a whole
// record the file holds (an exit 0 only when it holds all its header counts), and every value
// printed is the one those bytes hold: text, numbers, dates, logicals, the deleted flag, and
// memo values as the memo file holds them at the block the record names.
#pragma once
#include <string>
#include <vector>

#include "command_child.h"
#include "table_mutations.h"

namespace mutation {

// The runs of one table: info --json, count --deleted, list --json --deleted, eval --deleted
// RECNO(), and list --deleted in the table form.
struct Outputs {
  CommandRun info, count, list, eval, table;
};

// What the outputs got wrong; empty when they told the truth.
std::vector<std::string> CheckOutputs(const Table& table, const Outputs& outputs);

}  // namespace mutation
