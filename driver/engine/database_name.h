// Names expanded through the engine's database object (abi/engine_database.h).
#pragma once
#include "abi/engine_database.h"
#include "engine/binding.h"

// Entry 17 of a database given as the engine hands it over (null: the engine's default
// database). ErrInvalidParameter when there is none or it has no such entry.
inline Result ExpandDatabaseName(void* database, const char* name, char* out) {
  if (!database && EngineGetDefaultDatabase(0, 0, &database) != 0) return ErrInvalidParameter;
  auto* db = static_cast<EngineDatabase*>(database);
  if (!db || !db->ops || !db->ops->ExpandName || !name || !out) return ErrInvalidParameter;
  return db->ops->ExpandName(db, name, out);
}
