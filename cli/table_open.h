// What the commands that read a table share: the engine, the database of the table's
// directory and the cursor on it, opened read-only from a TABLE argument, and the decoder of
// its text (its own code page unless --encoding names another).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orval/database.h"
#include "text_decoder.h"

namespace cli {

struct OpenedTable {
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> database;
  std::unique_ptr<orval::Cursor> cursor;
  std::unique_ptr<TextDecoder> decoder;
  ~OpenedTable();
};

// A TABLE argument as the directory of its database and the table's name in it.
void SplitTablePath(const std::string& path, std::string* dir, std::string* name);

// The engine options and --encoding.
std::vector<OptionSpec> TableOptionSpecs();

// Starts the engine and opens the table at path; on failure prints the one-line message and
// returns false.
bool OpenTableArgument(const Options& options, const std::string& path, OpenedTable* table);

}  // namespace cli
