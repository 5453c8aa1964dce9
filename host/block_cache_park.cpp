// Parked file objects: a closed object keeps its registration and cached blocks under its path
// and class until it is taken back by a reopen, or destroyed when its class is released or its
// cache key is needed.
#include <sys/stat.h>

#include <list>
#include <string>
#include <vector>

#include "block_cache.h"

namespace host::cache {
namespace {

struct Parked {
  std::string path;
  uint16_t cls;
  void* object;
  EngineDestroyProc destroy;
};

struct ClassEntry {
  uint16_t cls;
  uint32_t size;
  void* owner;
  EngineDestroyProc writeBack;
};

std::list<Parked> g_parked;  // oldest first
std::vector<ClassEntry> g_classes;

ClassEntry* FindClass(uint16_t cls) {
  for (ClassEntry& c : g_classes)
    if (c.cls == cls) return &c;
  return nullptr;
}

std::list<Parked>::iterator Find(const char* path, uint16_t cls) {
  for (auto it = g_parked.begin(); it != g_parked.end(); ++it)
    if (it->cls == cls && it->path == path) return it;
  return g_parked.end();
}

// Takes the entry off the list before its destroy procedure runs, since that procedure
// re-enters the cache.
void Destroy(std::list<Parked>::iterator it) {
  Parked p = *it;
  g_parked.erase(it);
  p.destroy(p.object);
}

}  // namespace

Result Park(const char* path, uint16_t cls, void* object, EngineDestroyProc destroy) {
  if (!path || !object) return ErrInvalidParameter;
  if (!destroy) {
    ClassEntry* c = FindClass(cls);
    if (!c || !c->writeBack) return ErrInvalidParameter;
    destroy = c->writeBack;
  }
  try {
    g_parked.push_back(Parked{path, cls, object, destroy});
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
  return 0;
}

void* FindParked(const char* path, uint16_t cls) {
  if (!path) return nullptr;
  auto it = Find(path, cls);
  return it == g_parked.end() ? nullptr : it->object;
}

void* Unpark(const char* path, uint16_t cls) {
  if (!path) return nullptr;
  auto it = Find(path, cls);
  if (it == g_parked.end()) return nullptr;
  void* object = it->object;
  g_parked.erase(it);
  return object;
}

Result RegisterClass(uint32_t size, void* owner, uint16_t cls, EngineDestroyProc writeBack) {
  if (ClassEntry* c = FindClass(cls)) {
    *c = ClassEntry{cls, size, owner, writeBack};
    return 0;
  }
  g_classes.push_back(ClassEntry{cls, size, owner, writeBack});
  return 0;
}

Result ReleaseClass(uint16_t cls) {
  for (auto it = g_parked.begin(); it != g_parked.end();) {
    if (it->cls != cls) {
      ++it;
      continue;
    }
    Destroy(it);
    it = g_parked.begin();
  }
  for (auto it = g_classes.begin(); it != g_classes.end(); ++it)
    if (it->cls == cls) {
      g_classes.erase(it);
      break;
    }
  return 0;
}

void DestroyParkedFile(const char* path) {
  struct stat file;
  if (!path || stat(path, &file) != 0) return;
  for (auto it = g_parked.begin(); it != g_parked.end();) {
    struct stat parked;
    if (stat(it->path.c_str(), &parked) == 0 && parked.st_dev == file.st_dev && parked.st_ino == file.st_ino) {
      Destroy(it);
      it = g_parked.begin();
    } else {
      ++it;
    }
  }
}

bool DestroyOldestParked() {
  if (g_parked.empty()) return false;
  Destroy(g_parked.begin());
  return true;
}

}  // namespace host::cache
