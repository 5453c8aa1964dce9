// The arguments of CREATE VIRTUAL TABLE t USING orval(...): the table's path first (relative
// to the working directory, "DBF" added to a name without an extension), then options as
// name=value, names in any letter case, values plain or quoted:
//   ndx=FILE[,FILE...]   NDX index files of the table, relative to its directory; the option may
//                        repeat. Each must open as an index of the table when the virtual table
//                        is made, and answers constraints on its key's column as the production
//                        index's tags do.
//   langdriver=NAME      read the table's text in the code page of that language driver
//                        (orval langdrivers lists them), in place of the table's own
//   encoding=NAME        read it in that character set: a code page number or a name such as
//                        cp1250, windows-1252 or latin-1
//   readonly=1           the table is read only: INSERT, UPDATE and DELETE are refused (0, the
//                        default, lets them change it)
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orvalsql {

struct TableArgs {
  std::string path;
  std::vector<std::string> ndxFiles;  // as given
  std::string encoding;               // the character set to read text in; empty: the table's own
  bool readOnly = false;
};

// The arguments SQLite hands xCreate and xConnect after the module, database and table names.
// False with *error set for a missing path, an unknown option or a value it does not take.
bool ParseTableArgs(const std::vector<std::string_view>& args, TableArgs* out, std::string* error);

// A token as SQL writes it, without its quotes: 'text' and "text" with their quote doubled
// inside, [text] and `text`; anything else as it stands, blanks around it dropped.
std::string Dequote(std::string_view token);

}  // namespace orvalsql
