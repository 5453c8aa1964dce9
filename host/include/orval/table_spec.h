// What a new table is made of: its fields, its index tags and the options of its creation, for
// Database::CreateTable. DescribeTable reads the same from an open table, so that a table like
// it can be created.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "orval/export.h"
#include "orval/status.h"

namespace orval {

class Cursor;

struct FieldSpec {
  std::string name;  // 1 to 10 letters, digits and "_", beginning with a letter; unique
  // C character, N numeric, F float, D date, L logical, M memo, G OLE, B binary; '_' (or C with
  // the name "_VELLOLOCK") the lock-information field.
  char type = 'C';
  uint16_t width = 0;     // C 1..254, N and F 1..20 (19 at level 3), the lock field 8..24; others fixed
  uint16_t decimals = 0;  // N and F: 0, or at most width - 2
};

struct TagSpec {
  // The MDX tag's name (1 to 10 characters); empty for an NDX index.
  std::string name;
  std::string expression;    // the key: a field's name or an xBase expression
  std::string forCondition;  // MDX: only records for which it holds are keyed; empty for all
  bool unique = false;
  bool descending = false;  // MDX only
  // Empty: a tag of the table's production index (an NDX index without a name is refused, but
  // for a temporary table, whose unnamed indexes get names from "TEMP000.NDX"). Else the index
  // file (relative to the database): an NDX file for a TagSpec without a name, an MDX file for
  // one with a name.
  std::string indexFile;
};

struct CreateOptions {
  uint16_t level = 0;          // 3, 4 or 5; 0 takes the configured "LEVEL" (default 5)
  std::string langDriver;      // a language driver's name; empty takes the engine's
  uint16_t memoBlockSize = 0;  // bytes, a multiple of 64; 0 takes the configured (default 1024)
  uint16_t mdxBlockSize = 0;   // bytes, a multiple of 512; 0 takes the configured (default 4096)
  bool replace = false;        // an existing table of the name, with its memo and index files, goes first
};

struct TableSpec {
  std::vector<FieldSpec> fields;
  std::vector<TagSpec> tags;
  CreateOptions options;
};

// The fields and production-index tags of the cursor's table with its level, language driver
// and the block size of its production index: what creates an empty table like it.
ORVAL_PUBLIC Status DescribeTable(Cursor& cursor, TableSpec* spec);

}  // namespace orval
