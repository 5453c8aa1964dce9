// The engine's database object as the driver sees it: an object whose first member points at
// its operation table. The driver calls only entry 17, which turns a table or file name into
// its full path.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct EngineDatabase;

struct EngineDatabaseOps {
  void* engineEntries[17];  // 0..16: the engine's own
  // A relative name becomes the database directory plus the name, an absolute one stays; no
  // extension is added. out has room for kMaxPath + 1 bytes. 0 or a failure.
  Result (*ExpandName)(EngineDatabase* database, const char* name, char* out);  // 17
};

struct EngineDatabase {
  const EngineDatabaseOps* ops;
};
