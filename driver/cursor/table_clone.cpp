// Cloning a cursor: a second cursor on the same DbfFile with the source's position, settings,
// patches, orders and filters, but none of its open BLOBs.
#include <cstring>

#include "cursor/cursor_lists.h"
#include "cursor/table_cursor.h"
#include "cursor/table_rights.h"
#include "engine/binding.h"
#include "fields/field_map.h"
#include "storage/dbf/dbf_file.h"

Result CloneCursor(TableCursor* src, uint16_t readOnly, TableCursor** clone) {
  if (!clone) return ErrInvalidParameter;
  *clone = nullptr;
  CursorBlockLayout l = CursorBlockLayoutFor(src->file);
  auto* c = static_cast<TableCursor*>(EngineAllocZeroed(1, static_cast<uint32_t>(l.size)));
  if (!c) return ErrNoMemory;
  std::memcpy(static_cast<void*>(c), src, offsetof(TableCursor, opsTable));
  PlaceCursorParts(c, l);
  c->opsTable = src->opsTable;
  // What the clone does not share with its source is made again below.
  c->engineHandle = 0;
  c->file = nullptr;
  c->tableLock = nullptr;
  c->orders = nullptr;
  c->filters = nullptr;
  c->filterState = 0;
  c->filterCount = 0;
  c->bitmap = nullptr;
  c->bitmapValid = 0;
  c->openBlobCount = 0;
  c->fieldsWithMarkers = 0;
  c->keySource = nullptr;
  c->keyOrder = nullptr;
  c->ownDescs = nullptr;
  Result r = CopyTranslationState(src->translation, &c->translation);
  if (r) {
    EngineFree(c);
    return r;
  }
  uint16_t hasProductionIndex = 0;
  // The clone opens with its source's key, which its source's login proved.
  r = OpenDbfFile(src->file->path, c->openMode, c->shareMode, &c->file, &hasProductionIndex, &c->tableLock, 0,
                  src->file->tableKey);
  if (r == 0) r = BindFieldLayout(c);
  if (r == 0) r = CopyCursorRights(src, c);
  if (r == 0) {
    r = EngineRegisterCursor(c, &c->engineHandle);
    if (r) c->engineHandle = 0;
  }
  if (r == 0) r = CloneOrders(src, c);
  if (r == 0) r = CopyFilters(src, c);
  if (r) {
    DiscardFailedCursor(c);
    return r;
  }
  if (readOnly) {
    c->openMode = kOpenReadOnly;
    ApplyReadOnlyPatch(c->ops);
  }
  *clone = c;
  return 0;
}
