// SQLite as the module's sources call it: through the routines SQLite hands a loadable
// extension when it loads it (extension_entry.cpp keeps them), or directly where SQLITE_CORE
// says that the module is linked into a program together with SQLite.
#pragma once
#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT3
