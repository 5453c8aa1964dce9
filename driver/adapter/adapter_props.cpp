// Properties and queries the adapter answers itself or completes: the engine's property
// record, the TableCursor behind it, the engine's own cursor requests, and the BLOB copy
// from another cursor.
#include <cstring>

#include "abi/cursor_props.h"
#include "abi/driver_object.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_slots.h"
#include "engine/binding.h"

Result AdapterGetCursorProps(CursorAdapter* a, CursorProps* record) {
  if (!record) return 0;
  Result r = Ops(a).GetCursorProps(a->tableCursor, record);
  record->orderActive = 0;
  record->keyLayout = 0;
  record->bookmarkSize = Ops(a).GetBookmarkSize(a->tableCursor);
  record->bookmarkStable = 1;
  return r;
}

Result AdapterGetTableCursor(CursorAdapter* a, TableCursor** cursor) {
  if (!cursor) return ErrInvalidParameter;
  *cursor = a->tableCursor;
  return 0;
}

Result AdapterEngineRequest(CursorAdapter* a, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                            uintptr_t a6) {
  uint32_t handle = 0;
  if (Result r = Ops(a).GetEngineCursorHandle(a->tableCursor, &handle)) return r;
  return EngineCursorRequest(handle, a1, a2, a3, a4, a5, a6);
}

Result AdapterEngineRequestEx(CursorAdapter* a, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                              uintptr_t a6, uintptr_t a7) {
  uint32_t handle = 0;
  if (Result r = Ops(a).GetEngineCursorHandle(a->tableCursor, &handle)) return r;
  return EngineCursorRequestEx(handle, a1, a2, a3, a4, a5, a6, a7);
}

Result AdapterSetFieldMapSelf(CursorAdapter* a, uint16_t count, const FieldDesc* descs, CursorAdapter** self) {
  Result r = Ops(a).SetFieldMap(a->tableCursor, count, descs);
  if (r == 0 && self) *self = a;
  return r;
}

Result AdapterCopyBlobsFrom(CursorAdapter* a, CursorAdapter* other) {
  if (!other) return ErrInvalidParameter;
  CursorAdapter* root = RootCursor(other);
  // Only a cursor of this driver has a TableCursor behind it.
  const bool ours = root->driver && std::strcmp(root->driver->typeName, kDriverTypeName) == 0;
  if (!ours) return Ops(a).FindFirstBlobField(a->tableCursor) ? ErrInvalidParameter : 0;
  return Ops(a).CopyBlobsFrom(a->tableCursor, root->tableCursor);
}
