/*
 * Keeps named objects in two singly linked lists chosen by class id. Registering puts an entry at
 * the head, and finding and unregistering walk from there, so with duplicates the newest hides the
 * older ones until it is removed. An entry owns its copy of the name but not the object, which is
 * never freed here.
 */
#include "frame/object_registry.h"

#include <cstring>

#include "engine/binding.h"

namespace {

struct RegistryEntry {
  RegistryEntry* next;
  char* name;
  uintptr_t object;
  uint16_t classId;
};

RegistryEntry* g_lists[2] = {nullptr, nullptr};

// Class id 0xABCA has the high byte 0xAB and goes to the first list.
RegistryEntry*& ListFor(uint16_t classId) { return g_lists[(classId >> 8) == 0xCC ? 1 : 0]; }

bool Matches(const RegistryEntry* e, const char* name, uint16_t classId) {
  return e->classId == classId && std::strcmp(e->name, name) == 0;
}

}  // namespace

Result XBREGISTEROBJ(const char* name, uintptr_t object, uint16_t classId) {
  if (!name) return ErrInvalidParameter;
  auto* e = static_cast<RegistryEntry*>(EngineAlloc(sizeof(RegistryEntry)));
  char* copy = e ? EngineStrDup(name) : nullptr;
  if (!e || !copy) {
    // Reached with a live entry when only the name copy failed.
    EngineFree(e);
    return ErrNoMemory;
  }
  RegistryEntry*& head = ListFor(classId);
  *e = RegistryEntry{head, copy, object, classId};
  head = e;
  return 0;
}

uintptr_t XBFINDOBJ(const char* name, uint16_t classId) {
  RegistryEntry* e = ListFor(classId);
  if (!name) return e ? e->object : 0;
  for (; e; e = e->next)
    if (Matches(e, name, classId)) return e->object;
  return 0;
}

Result XBUNREGISTEROBJ(const char* name, uint16_t classId) {
  if (!name) return ErrNotFound;
  // Walking the links rather than the entries lets the head be removed like any other entry.
  for (RegistryEntry** link = &ListFor(classId); *link; link = &(*link)->next) {
    RegistryEntry* e = *link;
    if (!Matches(e, name, classId)) continue;
    *link = e->next;
    EngineFree(e->name);
    EngineFree(e);
    return 0;
  }
  return ErrNotFound;
}
