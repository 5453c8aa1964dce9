/*
 * Finds the engine's shared library, loads it on first need and resolves its services by ordinal.
 * A service whose entry in g_entries is null goes through Bind, which stores the address so that
 * later calls skip the lookup. The module and its name are kept in one process-wide object; Unbind
 * resets it and the table, so a later call binds afresh.
 */
#include "engine/binding.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "abi/ini_file.h"

namespace binding {
namespace {

constexpr char kDefaultModuleName[] = "ORVAL01.DLL";

struct Binding {
  void* module = nullptr;
  bool loadedByDriver = false;
  char moduleName[32] = "ORVAL01.DLL";
  // The code of the latest failure. A successful bind does not clear it, so it has meaning only
  // right after a failed one.
  Result lastError = 0;
};
Binding g;

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A variable that is set but empty counts as unset. An empty result makes LoadModule skip the
// DLLPATH directories.
std::string WinIniPath() {
  if (const char* p = std::getenv("ORVAL_WININI"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/orval/win.ini";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/orval/win.ini";
  return {};
}

// Locates and loads the module: one already loaded, then each directory of DLLPATH in section
// ORVAL of the WIN.INI stand-in, then the system's own search. The working directory is never
// searched on its own account.
Result LoadModule() {
  char file[64];
  ModuleFileName(g.moduleName, file, sizeof file);
  g.loadedByDriver = false;
  // RTLD_NOLOAD gives a handle only if the library is already in the process; it loads nothing.
  g.module = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (!g.module) {
    std::string ini = WinIniPath();
    std::optional<std::string> dllPath = ini.empty() ? std::nullopt : ini::Lookup(ini, "ORVAL", "DLLPATH");
    if (dllPath) {
      std::string_view list = *dllPath;
      // The list is shortened before the first continue, so each turn makes progress: "/a;;/b"
      // tries /a, skips the empty entry and tries /b.
      while (!g.module && !list.empty()) {
        size_t sep = list.find(';');
        std::string dir(ini::Trim(list.substr(0, sep)));
        list = sep == std::string_view::npos ? std::string_view{} : list.substr(sep + 1);
        if (dir.empty()) continue;
        std::string candidate = dir + (dir.back() == '/' ? "" : "/") + file;
        if (candidate.size() >= kMaxPath || !IsRegularFile(candidate)) continue;
        g.module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      }
    }
    if (!g.module) g.module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!g.module) return ErrModuleNotFound;
    g.loadedByDriver = true;
  }
  // The initialisation entry is optional: a module without it is still accepted.
  if (auto init = reinterpret_cast<EngineDllInitProc>(dlsym(g.module, ORVAL_DLL_INIT))) {
    EngineInitRecord record{1, kDefaultModuleName, "QRM"};
    init(&record);
  }
  return 0;
}

}  // namespace

std::array<void*, kEngineEntryCount> g_entries{};

uint16_t EntryOrdinal(size_t index) { return index < kEngineEntryCount ? kOrdinals[index] : 0; }

// The index must be below kEngineEntryCount. A failure stores no address, so the next call of the
// service tries again, including the load if no module is bound.
void* Bind(size_t index) {
  uint16_t ordinal = kOrdinals[index];
  if (!g.module) {
    if (Result r = LoadModule()) {
      g.lastError = r;
      return nullptr;
    }
  }
  auto lookup = reinterpret_cast<ServiceByOrdinalProc>(dlsym(g.module, ORVAL_SERVICE_BY_ORDINAL));
  void* address = lookup ? lookup(ordinal) : nullptr;
  if (!address) {
    g.lastError = ErrEntryNotFound;
    return nullptr;
  }
  g_entries[index] = address;
  return address;
}

Result LastError() { return g.lastError; }

Result SetModuleName(const char* name) {
  if (std::strcmp(name, kDefaultModuleName) == 0) return 0;
  if (g.module) return ErrNoMemory;
  size_t n = std::strlen(name);
  // The buffer has 32 bytes, so 31 characters and the NUL just fit.
  if (n >= sizeof g.moduleName) return ErrInvalidParameter;
  std::memcpy(g.moduleName, name, n + 1);
  return 0;
}

const char* ModuleName() { return g.moduleName; }

void ModuleFileName(const char* moduleName, char* out, size_t outSize) {
  std::string base(moduleName);
  if (base.size() >= 4 && ini::SameName(std::string_view(base).substr(base.size() - 4), ".DLL"))
    base.resize(base.size() - 4);
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  std::string file = "lib" + base + ".so";
  if (outSize == 0) return;
  // A name that is too long is cut: with outSize 8, "liborval01.so" becomes "liborva" and a NUL.
  size_t n = file.size() < outSize - 1 ? file.size() : outSize - 1;
  std::memcpy(out, file.data(), n);
  out[n] = 0;
}

bool IsBound() { return g.module != nullptr; }

void Unbind() {
  if (g.module) {
    // The exit routine lies in the module, so it has to run before dlclose.
    if (auto exit = reinterpret_cast<EngineDllExitProc>(dlsym(g.module, ORVAL_DLL_EXIT))) exit();
    if (g.loadedByDriver) dlclose(g.module);
  }
  g.module = nullptr;
  g.loadedByDriver = false;
  // The stored addresses point into the module and must not outlive the binding.
  g_entries.fill(nullptr);
  // A name given at start-up lasts only as long as the binding it was meant for.
  std::strcpy(g.moduleName, kDefaultModuleName);
}

}  // namespace binding
