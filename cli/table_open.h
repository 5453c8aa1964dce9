// What the commands that read a table share: the engine, the database of the table's
// directory and the cursor on it, opened read-only from a TABLE argument, and the decoder of
// its text (its own code page unless --encoding names another).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "orval/database.h"

namespace cli {

struct OpenedTable {
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::Database> database;
  std::unique_ptr<orval::Cursor> cursor;
  const orval::TextDecoder* decoder = nullptr;  // the cursor's
  bool cancelled = false;                       // the driver asked, and the question was cancelled
  ~OpenedTable();
};

// A TABLE argument as the directory of its database and the table's name in it.
void SplitTablePath(const std::string& path, std::string* dir, std::string* name);

// --answer and --encoding, the login options and the engine options.
std::vector<OptionSpec> TableOptionSpecs();

// Starts the engine and opens the table at path, answering the driver's questions and its login
// request for a protected table; a command that reads records needs the user's read right. On
// failure prints the command's one-line message and returns false.
bool OpenTableArgument(const char* command, const Options& options, const std::string& path, OpenedTable* table,
                       bool readsRecords = true);

}  // namespace cli
