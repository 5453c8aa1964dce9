// The lazy binding of the engine's services. Each service of engine_services.h is callable by
// its name (EngineFileOpen(...)); the first call of an entry locates and loads the engine
// module, resolves the ordinal and keeps the address. A binding failure is returned in place of
// a result code (ErrModuleNotFound, ErrEntryNotFound, ErrNoMemory), or as zero/null for
// services that return a value; LastError() tells which.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "abi/engine_services.h"

namespace binding {

// The entry table's ordinals in ascending order: every named service, then the lowest free
// ordinals until the table holds kEngineEntryCount entries.
constexpr std::array<uint16_t, kEngineEntryCount> BuildOrdinals() {
  std::array<bool, kEngineLastOrdinal + 1> used{};
#define ORVAL_MARK_SERVICE(ordinal, name, kind, ret, params) used[ordinal] = true;
  ORVAL_ENGINE_SERVICES(ORVAL_MARK_SERVICE)
#undef ORVAL_MARK_SERVICE
  size_t named = 0;
  for (bool u : used) named += u ? 1 : 0;
  for (uint16_t o = kEngineFirstOrdinal; o <= kEngineLastOrdinal && named < kEngineEntryCount; ++o) {
    if (!used[o]) {
      used[o] = true;
      ++named;
    }
  }
  std::array<uint16_t, kEngineEntryCount> ordinals{};
  size_t n = 0;
  for (uint16_t o = kEngineFirstOrdinal; o <= kEngineLastOrdinal; ++o)
    if (used[o]) ordinals[n++] = o;
  return ordinals;
}

inline constexpr std::array<uint16_t, kEngineEntryCount> kOrdinals = BuildOrdinals();
static_assert(kOrdinals[kEngineEntryCount - 1] != 0, "every entry has an ordinal");

// Position of an ordinal in the entry table, or kEngineEntryCount when it has none.
constexpr size_t EntryIndex(uint16_t ordinal) {
  size_t lo = 0, hi = kEngineEntryCount;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kOrdinals[mid] < ordinal)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < kEngineEntryCount && kOrdinals[lo] == ordinal ? lo : kEngineEntryCount;
}
// The ordinal of entry i.
uint16_t EntryOrdinal(size_t index);

// The bound addresses by entry index; null while unbound.
extern std::array<void*, kEngineEntryCount> g_entries;

// Binds entry `index`, loading the module first when needed; null on failure, with the failure
// code kept for LastError().
void* Bind(size_t index);
Result LastError();

// The engine's module name, which start-up sets first. "ORVAL01.DLL" changes nothing; another
// name replaces the default while nothing is bound (at most 31 characters) and answers
// ErrNoMemory once a module is bound.
Result SetModuleName(const char* name);
const char* ModuleName();
// The file that holds a module name: "ORVAL01.DLL" -> "liborval01.so".
void ModuleFileName(const char* moduleName, char* out, size_t outSize);
bool IsBound();
// The end of shutdown: DLLEXITFUNCTION, unload when the driver loaded it, every entry unbound,
// the module name back to its default.
void Unbind();

template <typename R>
inline R Failed(Result code) {
  if constexpr (std::is_void_v<R>) {
    (void)code;
    return;
  } else {
    return R{};
  }
}

template <uint16_t Ordinal, bool IsResult, typename Sig>
struct Service;

template <uint16_t Ordinal, bool IsResult, typename R, typename... A>
struct Service<Ordinal, IsResult, R(A...)> {
  R operator()(A... args) const {
    // The entry's place is known at compile time, so a bound call is one load and a jump.
    constexpr size_t kIndex = EntryIndex(Ordinal);
    static_assert(kIndex < kEngineEntryCount, "every service has an entry");
    void* address = g_entries[kIndex];
    if (!address) address = Bind(kIndex);
    if (!address) {
      if constexpr (IsResult) {
        return LastError();
      } else {
        return Failed<R>(LastError());
      }
    }
    return reinterpret_cast<R (*)(A...)>(address)(args...);
  }
};

}  // namespace binding

#define ORVAL_BIND_KIND_RC true
#define ORVAL_BIND_KIND_VAL false
#define ORVAL_DECLARE_SERVICE(ordinal, name, kind, ret, params) \
  inline constexpr binding::Service<ordinal, ORVAL_BIND_KIND_##kind, ret params> name{};
ORVAL_ENGINE_SERVICES(ORVAL_DECLARE_SERVICE)
#undef ORVAL_DECLARE_SERVICE
