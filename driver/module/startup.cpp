/*
 * Builds the driver object and the global state around it, and takes both down again. XDRVINIT
 * allocates, sets defaults, applies the caller's configuration record, and then opens the language
 * driver, the lock manager and the expression engine in that order, since the later steps use the
 * language driver's handle or name. A failure on the way goes through FreeStartupState, while a
 * running driver is released by Shutdown. Both paths end by unbinding the engine, after the last
 * engine call.
 */
#include "module/startup.h"

#include <cstring>
#include <initializer_list>

#include "engine/binding.h"
#include "expr/expr_globals.h"
#include "frame/ascii_text.h"
#include "frame/driver_globals.h"
#include "frame/entry_value.h"
#include "module/dispatch_template.h"
#include "storage/lock/lock_manager.h"

DriverGlobals g_driver;

namespace {

constexpr char kDefaultLangDriver[] = "VL437US0";
constexpr size_t kConfigValueMax = 255;

// Trailing blanks are ignored, so "TRUE  " counts as TRUE. A value that is empty after trimming
// gives ErrInvalidParameter, any other word ErrBadConfigValue.
Result ApplyLocalShare(DriverObject* d, const FieldDesc& desc, const uint8_t* record) {
  char value[kConfigValueMax + 1];
  if (!CopyEntryValue(desc, record, value, sizeof value)) return ErrBadConfigValue;
  size_t n = std::strlen(value);
  while (n > 0 && value[n - 1] == ' ') value[--n] = 0;
  if (n == 0) return ErrInvalidParameter;
  if (SameAsciiText(value, "TRUE")) {
    d->localShare = 1;
  } else if (SameAsciiText(value, "FALSE")) {
    d->localShare = 0;
  } else {
    return ErrBadConfigValue;
  }
  return 0;
}

// The flag is cleared before the close, so a second call does nothing even when the close failed.
Result CloseOwnedLangDriver(DriverObject* d) {
  if (!d->langDriverOwned) return 0;
  d->langDriverOwned = 0;
  return EngineLdClose(&d->langDriver);
}

// An empty value or "ascii" keeps the name already in the object, at first kDefaultLangDriver, and
// opens that. The buffer has the size of langDriverName, so the copy fits.
Result ApplyLangDriver(DriverObject* d, const FieldDesc& desc, const uint8_t* record) {
  char value[sizeof d->langDriverName];
  if (!CopyEntryValue(desc, record, value, sizeof value)) return ErrBadConfigValue;
  if (value[0] != 0 && !SameAsciiText(value, "ascii")) std::strcpy(d->langDriverName, value);
  // A later entry replaces an earlier one; the handle that one opened is closed first.
  CloseOwnedLangDriver(d);
  d->langDriver = 0;
  if (EngineLdOpen(d->langDriverName, &d->langDriver) != 0) {
    d->langDriver = 0;
    return ErrBadConfigValue;
  }
  d->langDriverOwned = 1;
  return 0;
}

Result ApplyMdxBlockSize(DriverObject* d, const FieldDesc& desc, const uint8_t* record) {
  char value[kConfigValueMax + 1];
  if (!CopyEntryValue(desc, record, value, sizeof value)) return ErrBadConfigValue;
  d->mdxBlockSize = static_cast<uint16_t>(EngineStrToInt(value));
  return 0;
}

// Entries are applied in order and the first failure ends the loop, with earlier entries left
// applied. Names not listed here are skipped without an error.
Result ApplyConfiguration(DriverObject* d, uint16_t count, const FieldDesc* fields, const uint8_t* record) {
  for (uint16_t i = 0; i < count; ++i) {
    const FieldDesc& f = fields[i];
    char name[sizeof f.name + 1];
    std::memcpy(name, f.name, sizeof f.name);
    // The name is copied to get a terminator, since one that fills its field has none.
    name[sizeof f.name] = 0;
    Result r = 0;
    if (SameAsciiText(name, "LOCAL SHARE")) {
      r = ApplyLocalShare(d, f, record);
    } else if (SameAsciiText(name, "LANGDRIVER")) {
      r = ApplyLangDriver(d, f, record);
    } else if (SameAsciiText(name, "MDX BLOCK SIZE")) {
      r = ApplyMdxBlockSize(d, f, record);
    }
    if (r) return r;
  }
  return 0;
}

// langDriverOwned stays 0 for the engine's own default and becomes 1 when the replacement for
// "ascii" is opened, which is what CloseOwnedLangDriver goes by.
Result OpenDefaultLangDriver(DriverObject* d) {
  if (Result r = EngineLdOpenDefault(&d->langDriver)) {
    d->langDriver = 0;
    return r;
  }
  if (Result r = EngineLdGetName(d->langDriver, d->langDriverName)) return r;
  if (SameAsciiText(d->langDriverName, "ascii")) {
    // The engine's default is never closed here; the replacement opened by name is.
    std::strcpy(d->langDriverName, kDefaultLangDriver);
    if (Result r = EngineLdOpen(d->langDriverName, &d->langDriver)) {
      d->langDriver = 0;
      return r;
    }
    d->langDriverOwned = 1;
  }
  return 0;
}

// Copes with a half-built state: d and the work buffer may each be null. It does not destroy the
// lock manager, so a caller that has created one must do that first.
void FreeStartupState(DriverObject* d) {
  if (g_driver.workBuffer) EngineFree(g_driver.workBuffer);
  // workBufferHigh points into the same allocation, so it is cleared but not freed.
  g_driver.workBuffer = g_driver.workBufferHigh = nullptr;
  if (d) {
    CloseOwnedLangDriver(d);
    EngineFree(d);
  }
  g_driver.langDriver = 0;
  binding::Unbind();
}

}  // namespace

// Both sets become NUL-terminated lists in ascending byte order: letters in identStart, digits
// followed by "_" in identChars.
void BuildIdentifierSets(uint32_t ld) {
  size_t starts = 0, chars = 0;
  for (unsigned c = 0; c < 256; ++c) {
    uint16_t letter = ld ? EngineLdIsLetter(ld, static_cast<uint16_t>(c)) : EngineIsLetter(static_cast<uint16_t>(c));
    uint16_t digit = ld ? EngineLdIsDigit(ld, static_cast<uint16_t>(c)) : EngineIsDigit(static_cast<uint16_t>(c));
    if (letter) g_driver.identStart[starts++] = static_cast<uint8_t>(c);
    if (digit) g_driver.identChars[chars++] = static_cast<uint8_t>(c);
  }
  g_driver.identStart[starts] = 0;
  g_driver.identChars[chars++] = '_';
  g_driver.identChars[chars] = 0;
}

extern "C" Result XDRVINIT(uint16_t count, const FieldDesc* fields, const uint8_t* record,
                           const DriverStartInfo* startInfo, DriverObject** driverOut) {
  if (!driverOut || (count > 0 && (!fields || !record))) return ErrInvalidParameter;
  if (startInfo && startInfo->engineModuleName) {
    if (Result r = binding::SetModuleName(startInfo->engineModuleName)) return r;
  }
  g_driver.current = nullptr;
  *driverOut = nullptr;

  auto* d = static_cast<DriverObject*>(EngineAllocZeroed(1, sizeof(DriverObject)));
  if (d) g_driver.workBuffer = static_cast<uint8_t*>(EngineAllocZeroed(1, 2 * kWorkBufferHalf));
  if (!d || !g_driver.workBuffer) {
    // The binding's error is fetched before FreeStartupState, which unbinds. It explains the
    // failed allocation better than ErrNoMemory does.
    Result bindingFailure = binding::IsBound() ? Result{0} : binding::LastError();
    FreeStartupState(d);
    if (bindingFailure) return bindingFailure;
    return ErrNoMemory;
  }
  g_driver.workBufferHigh = g_driver.workBuffer + kWorkBufferHalf;

  d->dispatchTable = &kDispatchTable;
  d->self = d;
  d->engineFixedWord1 = kDriverFixedWord1;
  d->engineFixedWord2 = kDriverFixedWord2;
  std::strcpy(d->typeName, "VELLO");
  d->tableLevel = 5;
  d->reserved2 = 0;
  // -1 means that no LOCAL SHARE entry has set it; the lock manager receives the value as it
  // stands.
  d->localShare = -1;
  std::strcpy(d->langDriverName, kDefaultLangDriver);
  d->mdxBlockSize = 4096;
  g_driver.recoveryChain = nullptr;

  Result r = ApplyConfiguration(d, count, fields, record);
  // Skipped when a LANGDRIVER entry has already opened a handle.
  if (!r && d->langDriver == 0) r = OpenDefaultLangDriver(d);
  if (!r) {
    g_driver.langDriver = d->langDriver;
    BuildIdentifierSets(d->langDriver);
    r = LockManagerCreate(0, d->localShare, 1, &g_driver.lockManager);
  }
  if (!r && StartExpressionEngine(d->langDriverName) != ExprOk) {
    g_driver.lockManager->ops->Destroy(g_driver.lockManager);
    g_driver.lockManager = nullptr;
    r = ErrNoMemory;
  }
  if (r) {
    FreeStartupState(d);
    return r;
  }
  // The object is published last, so after a failure the caller's pointer and g_driver.current
  // stay null.
  g_driver.current = d;
  *driverOut = d;
  return 0;
}

// Needs the object XDRVINIT handed out; d is used without a null test and is gone afterwards.
Result Shutdown(DriverObject* d) {
  if (g_driver.lockManager) {
    g_driver.lockManager->ops->Destroy(g_driver.lockManager);
    g_driver.lockManager = nullptr;
  }
  if (d->langDriverOwned) {
    EngineLdClose(&d->langDriver);
    d->langDriverOwned = 0;
  }
  // A class that fails to release ends this loop but not the shutdown, which goes on and answers
  // 0.
  for (uint16_t cls : {kCacheClassDbf, kCacheClassUnused, kCacheClassIndex})
    if (EngineCacheReleaseClass(cls) != 0) break;
  StopExpressionEngine();
  EngineFree(g_driver.workBuffer);
  EngineFree(d);
  // Resetting the globals drops the freed pointers, so a later XDRVINIT starts from the initial
  // state.
  g_driver = DriverGlobals{};
  binding::Unbind();
  return 0;
}
