#include "cursor/table_rights.h"

#include "cursor/cursor_slots.h"
#include "engine/binding.h"
#include "fields/field_map.h"

namespace {

// The driver keeps no security file to log in against and check rights in, so no user is
// granted anything on a protected table.
Result CheckTableRights(TableCursor*) { return ErrNotSupported; }

bool AllGranted(const RightsBlock& r) { return r.insert && r.modify && r.remove && r.read; }

bool AllFieldsFull(const FieldLayout& layout) {
  for (uint16_t i = 0; i < layout.fieldCount; ++i)
    if (layout.physical[i].rights != kFieldRightFull) return false;
  return true;
}

}  // namespace

Result SetUpRights(TableCursor* c) {
  c->translation.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  if (!c->translation.rights) return ErrNoMemory;
  if (Result r = CheckTableRights(c)) return r;
  return ApplyRights(c);
}

Result ApplyRights(TableCursor* c) {
  if (AllGranted(*c->translation.rights) && AllFieldsFull(c->layout)) {
    EngineFree(c->translation.rights);
    c->translation.rights = nullptr;
    return 0;
  }
  Result r = BuildRightsLists(&c->translation, c->layout);
  SyncRecordImageSlots(c);
  return r;
}
