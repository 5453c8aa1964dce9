/*
 * Works out what the logged-in user may do with a protected table and stores it where the cursor
 * reads it: table rights in the RightsBlock, field rights in a private copy of the descriptors.
 * SetUpRights allocates both before the login fills them, then ApplyRights either drops them or
 * builds the translation lists. A step that fails leaves its memory on the cursor, and the open's
 * cleanup frees it.
 */
#include "cursor/table_rights.h"

#include <cstring>

#include "abi/cursor_props.h"
#include "abi/security_file.h"
#include "cipher/table_cipher.h"
#include "cursor/cursor_slots.h"
#include "engine/binding.h"
#include "fields/field_map.h"
#include "security/table_login.h"
#include "storage/dbf/dbf_file.h"

namespace {

bool AllGranted(const RightsBlock& r) { return r.insert && r.modify && r.remove && r.read; }

bool AllFieldsFull(const FieldLayout& layout) {
  for (uint16_t i = 0; i < layout.fieldCount; ++i)
    if (layout.physical[i].rights != kFieldRightFull) return false;
  return true;
}

// A value other than full or read-only gives no right, so an unknown one denies access to the
// field.
uint16_t CursorFieldRight(uint16_t right) {
  switch (right) {
    case kProtectFull: return kFieldRightFull;
    case kProtectReadOnly: return kFieldRightReadOnly;
    default: return kFieldRightNone;
  }
}

Result DuplicateDescs(TableCursor* c, const FieldDesc* from) {
  const uint32_t bytes = static_cast<uint32_t>(c->layout.fieldCount ? c->layout.fieldCount : 1) * sizeof(FieldDesc);
  c->ownDescs = static_cast<FieldDesc*>(EngineAllocZeroed(1, bytes));
  if (!c->ownDescs) return ErrNoMemory;
  std::memcpy(c->ownDescs, from, c->layout.fieldCount * sizeof(FieldDesc));
  // Both pointers move together; otherwise the cursor and field translation would read different
  // rights words.
  c->fieldDescs = c->ownDescs;
  c->layout.physical = c->ownDescs;
  return 0;
}

// The user's level in the table's security file, after a login whose group key must be the
// table's.
Result UserLevel(const DbfFile* f, uint16_t* level) {
  char path[kMaxPath + 1];
  if (Result r = SecurityPathFor(f->path, path)) return r;
  SecurityFile* s = nullptr;
  if (Result r = OpenSecurityFile(path, nullptr, &s)) return r;
  uint8_t key[cipher::kKeySize] = {};
  // From here on each step runs only while r is 0, and no path returns early, so the key and the
  // user record are wiped and the file is closed after a failure too.
  Result r = LoginWithContext(s, key);
  if (r == 0 && std::memcmp(key, f->tableKey, sizeof key) != 0) r = ErrBadPassword;
  cipher::Wipe(key, sizeof key);
  UserRecord user{};
  if (r == 0 && !ContextUser(&user)) r = ErrBadPassword;
  if (r == 0) r = s->ops->GetUser(s, &user);
  *level = user.level;
  cipher::Wipe(&user, sizeof user);
  s->ops->Close(s);
  // DeriveRights uses level - 1 as an array index, so a level out of range must stop here.
  if (r == 0 && (*level < kLowestLevel || *level > kHighestLevel)) r = ErrBadPassword;
  return r;
}

// Fills the RightsBlock and the field rights words from the table's protection and the user.
Result DeriveRights(TableCursor* c) {
  DbfFile* f = c->file;
  const uint16_t n = f->fieldCount;
  auto* items =
      static_cast<FieldRightItem*>(EngineAllocZeroed(1, static_cast<uint32_t>(n ? n : 1) * sizeof(FieldRightItem)));
  if (!items) return ErrNoMemory;
  uint16_t level = 0;
  Result r = UserLevel(f, &level);
  ProtectionRecord p{};
  if (r == 0) {
    // Only the user's own level gets an array for its field rights: level 3 uses levels[2].
    p.levels[level - 1].fields = items;
    r = f->ops->GetProtection(f, &p, nullptr);
  }
  if (r == 0) {
    RightsBlock& rights = *c->translation.rights;
    // Lower numbers are stronger. With a modify level of 3, a user of level 2 may modify (3 >= 2)
    // and a user of level 5 may not.
    rights.read = p.readLevel >= level;
    rights.modify = p.modifyLevel >= level;
    rights.insert = p.insertLevel >= level;
    rights.remove = p.deleteLevel >= level;
    for (uint16_t i = 0; i < n; ++i) c->ownDescs[i].rights = CursorFieldRight(items[i].right);
  }
  EngineFree(items);
  return r;
}

}  // namespace

Result SetUpRights(TableCursor* c) {
  c->translation.rights = static_cast<RightsBlock*>(EngineAllocZeroed(1, sizeof(RightsBlock)));
  if (!c->translation.rights) return ErrNoMemory;
  if (Result r = DuplicateDescs(c, c->file->nativeDescs)) return r;
  if (Result r = DeriveRights(c)) return r;
  return ApplyRights(c);
}

Result ApplyRights(TableCursor* c) {
  if (AllGranted(*c->translation.rights) && AllFieldsFull(c->layout)) {
    EngineFree(c->translation.rights);
    c->translation.rights = nullptr;
    // This also points the cursor back at the file's descriptors, so nothing reads the freed copy.
    ReleaseCursorRights(c);
    return 0;
  }
  Result r = BuildRightsLists(&c->translation, c->layout);
  SyncRecordImageSlots(c);
  return r;
}

Result CopyCursorRights(const TableCursor* source, TableCursor* clone) {
  clone->ownDescs = nullptr;
  return source->ownDescs ? DuplicateDescs(clone, source->ownDescs) : Result{0};
}

void ReleaseCursorRights(TableCursor* c) {
  EngineFree(c->ownDescs);
  c->ownDescs = nullptr;
  if (c->file) {
    c->fieldDescs = c->file->nativeDescs;
    c->layout.physical = c->file->nativeDescs;
  }
}

uint16_t TableRightsWord(const TableCursor* c) {
  const RightsBlock* r = c->translation.rights;
  if (!r) return kAllTableRights;
  return static_cast<uint16_t>((r->insert ? kTableRightInsert : 0) | (r->modify ? kTableRightModify : 0) |
                               (r->remove ? kTableRightDelete : 0) | (r->read ? kTableRightRead : 0));
}
