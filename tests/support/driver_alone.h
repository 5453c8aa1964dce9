// For benchmarks that drive the driver without the engine's public API: the driver started as
// a program that keeps its tables to itself ("LOCAL SHARE" FALSE, a 512 MB block cache, the
// default language driver, a lock manager), over an engine database that takes table names as
// paths; and an order given every record's key as appends give them.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "abi/engine_database.h"
#include "cursor/index_order.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "settings.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

extern "C" void OrvalSetCacheLimitKb(uint32_t kb);

struct DriverAlone {
  DriverAlone() {
    ops.ExpandName = [](EngineDatabase*, const char* name, char* out) -> Result {
      std::strcpy(out, name);
      return 0;
    };
    db.ops = &ops;
    OrvalSetCacheLimitKb(512 * 1024);
    host::SetLocalShare(0);
    EngineLdOpenDefault(&g_driver.langDriver);
    LockManagerCreate(0, 1, 1, &g_driver.lockManager);
  }
  EngineDatabaseOps ops{};
  EngineDatabase db{};
};

// Inserts the key of records 1 to records into the cursor's first order; aborts on a failure.
inline void FillFirstOrder(TableCursor* c, uint32_t records) {
  IndexOrder* o = c->orders;
  DbfFile* f = c->file;
  if (!o || o->ops->BeginUpdate(o) != 0) std::abort();
  for (uint32_t n = 1; n <= records; ++n) {
    uint8_t* image = nullptr;
    if (f->ops->ReadRecord(f, n, &image) != 0 || o->ops->InsertKey(o, image, n, 0) != 0) std::abort();
  }
  if (o->ops->EndUpdate(o) != 0) std::abort();
}
