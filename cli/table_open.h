// What the commands that read or change a table share: the engine, the database of the table's
// directory and the cursor on it, opened from a TABLE argument, the decoder of its text (its
// own code page unless --encoding names another), and how a command that read the records ends
// when the file holds fewer than its header counts.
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
  const orval::TextDecoder* decoder = nullptr;  // the cursor's; null when there is none and none was needed
  bool cancelled = false;                       // the driver asked, and the question was cancelled
  ~OpenedTable();
};

// Whether a command shows the table's text, and so needs to know its character set.
enum class TableText { Shown, NotShown };

// A TABLE argument as the directory of its database and the table's name in it.
void SplitTablePath(const std::string& path, std::string* dir, std::string* name);

// --answer and --encoding, the login options and the engine options.
std::vector<OptionSpec> TableOptionSpecs();

// Starts the engine and opens the table at path, answering the driver's questions and its login
// request for a protected table; read-only unless forWriting (then shared, so that other
// programs keep using it, unless exclusive). kExitOk, or after the command's one-line message kExitFailed, or
// kExitUsage for an --encoding that no table's text can be in (a number that is no code page, a
// character set whose characters all take several bytes). A table whose code-page mark names no
// code page the system converts fails only when its text is Shown; a command that reads the
// records needs the user's read right on a protected table.
int OpenTableArgument(const char* command, const Options& options, const std::string& path, TableText text,
                      OpenedTable* table, bool readsRecords = true, bool forWriting = false, bool exclusive = false);

// The end of a command that read the table's records: kExitOk when the file holds every record
// its header counts, else the shortfall's message and kExitFailed.
int CheckRecordsHeld(const char* command, orval::Cursor& cursor);

}  // namespace cli
