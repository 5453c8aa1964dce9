// The loadable extension's entry point. SQLite derives its name from the file's,
// liborvalsql.so, so ".load liborvalsql" needs no entry name. The tables share one Engine that
// the module starts itself.
#include "orval_sql.h"
#include "sqlite_api.h"

SQLITE_EXTENSION_INIT1

extern "C" [[gnu::visibility("default")]] int sqlite3_orvalsql_init(sqlite3* db, char** error,
                                                                    const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  const int rc = orvalsql::RegisterOrvalModule(db, nullptr);
  if (rc != SQLITE_OK && error) *error = sqlite3_mprintf("the module orval could not be registered");
  return rc;
}
