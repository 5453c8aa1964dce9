// Making and ending an adapter: open by name (with the index to read in), clone and close,
// and the small pieces of state every operation shares.
#include <cstring>

#include "adapter/adapter_forward.h"
#include "adapter/adapter_ops_template.h"
#include "adapter/adapter_order.h"
#include "adapter/adapter_slots.h"
#include "cursor/table_cursor.h"
#include "engine/binding.h"
#include "engine/database_name.h"
#include "engine/error_report.h"
#include "frame/driver_globals.h"

namespace {

// Makes an adapter that isn't yet tied to a table. ops and self point into the block itself, so a
// byte copy of an adapter must have both set again, as AdapterClone does.
CursorAdapter* NewAdapter() {
  // Zeroed memory matters: activeOrder and scratchRecord must start null, or FreeAdapter would
  // free a stray pointer.
  auto* a = static_cast<CursorAdapter*>(EngineAllocZeroed(1, sizeof(CursorAdapter)));
  if (!a) return nullptr;
  a->opsTable = kAdapterOpsTemplate;
  a->ops = &a->opsTable;
  a->self = a;
  return a;
}

// Frees only the adapter's own memory. An open table cursor must be closed first, because Ops
// reaches it through the adapter.
void FreeAdapter(CursorAdapter* a) {
  if (a->scratchRecord) EngineFree(a->scratchRecord);
  EngineFree(a);
}

// Opens the named index and makes its order the active one.
Result OpenStartOrder(CursorAdapter* a, const char* indexFile, const char* indexTag, uint16_t indexNumber) {
  char path[kMaxPath + 1] = {};
  if (Result r = ExpandIndexName(a, indexFile, path)) {
    ReportFailure(r, kContextIndexName, indexFile);
    return ErrBadIndexName;
  }
  Result r = Ops(a).OpenIndex(a->tableCursor, path, indexNumber, 0);
  // An index that is already open is no failure here; FindOrder below still looks up the order in
  // it.
  if (r && r != ErrIndexAlreadyOpen) return r;
  IndexOrder* order = nullptr;
  if ((r = Ops(a).FindOrder(a->tableCursor, path, indexTag, indexNumber, &order))) return r;
  SetActiveOrder(a, order);
  return OrderSetToBegin(order);
}

}  // namespace

// Valid only once tableCursor is filled, by OpenTableCursor or CloneCursor; there is no null
// check.
CursorOps& Ops(CursorAdapter* a) { return *a->tableCursor->ops; }

Result OpenCursorAdapter(void* database, const char* tableName, const char* driverType, const char* indexFile,
                         const char* indexTag, uint16_t indexNumber, const OpenModes& modes, CursorAdapter** cursor) {
  if (!cursor) return ErrInvalidParameter;
  *cursor = nullptr;
  CursorAdapter* a = NewAdapter();
  if (!a) return ErrNoMemory;
  Result r = OpenTableCursor(database, reinterpret_cast<uintptr_t>(a), tableName, driverType, modes.openMode,
                             modes.shareMode, modes.translationMode, modes.temporary, &a->tableCursor);
  if (r) {
    FreeAdapter(a);
    return r;
  }
  a->engineFixedWord1 = kAdapterFixedWord1;
  a->engineFixedWord2 = kAdapterFixedWord2;
  a->database = database;
  a->driver = g_driver.current;
  TakeChangeStamp(a);
  if (indexFile && *indexFile) r = OpenStartOrder(a, indexFile, indexTag, indexNumber);
  // Only OpenStartOrder can have set r here. The cursor is closed before the adapter is freed,
  // since Ops(a) reads the adapter.
  if (r) {
    Ops(a).CloseCursor(a->tableCursor);
    FreeAdapter(a);
    return r;
  }
  *cursor = a;
  return 0;
}

Result AdapterClone(CursorAdapter* a, uint16_t mode, uint16_t, CursorAdapter** clone) {
  if (!clone) return ErrInvalidParameter;
  *clone = nullptr;
  CursorAdapter* c = NewAdapter();
  if (!c) return ErrNoMemory;
  // The engine's words and links up to the change stamp travel with the clone; its own table
  // carries the source's patches.
  std::memcpy(static_cast<void*>(c), a, offsetof(CursorAdapter, changeStamp));
  // The table is copied by value and ops and self are set again, so that nothing in the clone
  // points into the source.
  c->opsTable = a->opsTable;
  c->ops = &c->opsTable;
  c->self = c;
  Result r = Ops(a).CloneCursor(a->tableCursor, mode, &c->tableCursor);
  if (r) {
    FreeAdapter(c);
    return r;
  }
  if (a->activeOrder) {
    IndexOrder* order = nullptr;
    if ((r = OrderFindCopy(c->tableCursor, a->activeOrder, &order))) {
      Ops(c).CloseCursor(c->tableCursor);
      FreeAdapter(c);
      return r;
    }
    // SetActiveOrder isn't needed: the copied opsTable already holds the order slots whenever the
    // source has an active order.
    c->activeOrder = order;
  }
  Ops(c).SetOwner(c->tableCursor, reinterpret_cast<uintptr_t>(c));
  TakeChangeStamp(c);
  *clone = c;
  return 0;
}

// The adapter is freed even when closing fails, so the caller must not use it again whatever is
// returned.
Result AdapterClose(CursorAdapter* a) {
  Result r = Ops(a).CloseCursor(a->tableCursor);
  FreeAdapter(a);
  return r;
}

CursorAdapter* RootCursor(CursorAdapter* a) {
  // The links come from the engine; a chain that returns to itself ends at the repeat.
  CursorAdapter* slow = a;
  // Here a takes two links a round and slow takes one, so in a loop they meet. With A and B linked
  // to each other, the second round ends with both on A, which is returned.
  while (a->baseCursor) {
    a = a->baseCursor;
    if (a->baseCursor) {
      a = a->baseCursor;
      slow = slow->baseCursor;
      if (slow == a) break;
    }
  }
  return a;
}

void TakeChangeStamp(CursorAdapter* a) {
  uint16_t counter = 0;
  if (Ops(a).GetChangeCounter(a->tableCursor, &counter) == 0) a->changeStamp = counter;
}

// Keeps activeOrder and the slots in step: the order variants use activeOrder without a null
// check.
void SetActiveOrder(CursorAdapter* a, IndexOrder* order) {
  a->activeOrder = order;
  if (order)
    ApplyOrderSlots(&a->opsTable);
  else
    ApplyNaturalSlots(&a->opsTable);
}

Result ExpandIndexName(CursorAdapter* a, const char* name, char* out) {
  return ExpandDatabaseName(a->database, name, out);
}
