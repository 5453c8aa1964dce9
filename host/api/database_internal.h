// What a Database holds of the engine: the database object the driver sees, whose entry 17
// expands a name into the directory.
#pragma once
#include "abi/engine_database.h"
#include "orval/database.h"

namespace orval {

struct Database::Object {
  EngineDatabase base;
  Database* owner;
  // Entry 17: the full path of a name of this database.
  static Result ExpandName(EngineDatabase* db, const char* name, char* out);
};

}  // namespace orval
