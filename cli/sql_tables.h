// The tables of a directory as virtual tables of an SQLite connection (module "orval" of the
// SQL module): every file whose name ends in ".dbf" (letter case ignored), in the temp schema,
// named after its file without the extension. Names are quoted, so any file name makes a
// valid statement.
#pragma once
#include <string>
#include <vector>

struct sqlite3;

namespace cli {

struct AttachedTables {
  std::vector<std::string> names;     // the virtual tables made, in file-name order
  std::vector<std::string> files;     // the file of each, in the directory
  std::vector<std::string> failures;  // one line for each table that could not be made
};

// False with *error set when the directory cannot be read. encoding: the character set every
// table's text is read in, or empty for each table's own.
bool AttachTables(sqlite3* db, const std::string& dir, const std::string& encoding, AttachedTables* tables,
                  std::string* error);

}  // namespace cli
