// The engine binding: its entry table, locating the module, and failures in place of results.
#include "engine/binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "abi/dispatch_table.h"
#include "module/startup.h"
#include "test_env.h"

namespace {

// Walks the table by index, turns each index into its ordinal and back, and collects the ordinals
// in a set. A duplicate ordinal would leave the set smaller than kEngineEntryCount.
TEST(BindingTable, HoldsEveryServiceOrdinalOnce) {
  std::set<uint16_t> ordinals;
  for (size_t i = 0; i < kEngineEntryCount; ++i) {
    uint16_t o = binding::EntryOrdinal(i);
    EXPECT_GE(o, kEngineFirstOrdinal);
    EXPECT_LE(o, kEngineLastOrdinal);
    EXPECT_EQ(binding::EntryIndex(o), i);
    ordinals.insert(o);
  }
  EXPECT_EQ(ordinals.size(), kEngineEntryCount);
// The service list is expanded a second time from its macro, so a service that is declared there
// but absent from the table fails with its name. EntryIndex answers kEngineEntryCount, one past
// the last valid index, for an ordinal it does not hold.
#define ORVAL_CHECK_ENTRY(ordinal, name, kind, ret, params) \
  EXPECT_NE(binding::EntryIndex(ordinal), kEngineEntryCount) << #name;
  ORVAL_ENGINE_SERVICES(ORVAL_CHECK_ENTRY)
#undef ORVAL_CHECK_ENTRY
  EXPECT_EQ(binding::EntryIndex(3), kEngineEntryCount);
  EXPECT_EQ(binding::EntryIndex(1131), kEngineEntryCount);
}

// The file name is the module name in lower case, without its .DLL ending, between "lib" and
// ".so". A name without an ending, such as PLAIN, is wrapped the same way.
TEST(BindingTable, ModuleFileNames) {
  char file[64];
  binding::ModuleFileName("ORVAL01.DLL", file, sizeof file);
  EXPECT_STREQ(file, "liborval01.so");
  binding::ModuleFileName("Other.dll", file, sizeof file);
  EXPECT_STREQ(file, "libother.so");
  binding::ModuleFileName("PLAIN", file, sizeof file);
  EXPECT_STREQ(file, "libplain.so");
}

// Starts with no configuration entries, so only the module name varies. A null module selects the
// default name.
Result StartNamed(const char* module, DriverObject** d) {
  DriverStartInfo info{module};
  return XDRVINIT(0, nullptr, nullptr, &info, d);
}

TEST(Binding, NoEngineModuleAnywhereFailsTheFirstServiceCall) {
  // A non-null start value proves that the failed start-up itself wrote the null checked below.
  DriverObject* d = reinterpret_cast<DriverObject*>(1);
  EXPECT_EQ(StartNamed("NOSUCHENGINE.DLL", &d), ErrModuleNotFound);
  EXPECT_EQ(d, nullptr);
  EXPECT_FALSE(binding::IsBound());
  // The failed start-up left nothing bound, and the default name works again.
  ASSERT_EQ(StartNamed(nullptr, &d), 0);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
}

TEST(Binding, DefaultNameKeepsTheBindingWhileAnotherNameIsRefused) {
  DriverObject* d = nullptr;
  ASSERT_EQ(StartNamed("ORVAL01.DLL", &d), 0);
  EXPECT_TRUE(binding::IsBound());
  DriverObject* second = nullptr;
  // The second start-up must not disturb the first: d still shuts down normally afterwards, and
  // only that ends the binding.
  EXPECT_EQ(StartNamed("ORVAL02.DLL", &second), ErrNoMemory);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
  EXPECT_FALSE(binding::IsBound());
}

TEST(Binding, ServiceCallsAfterShutdownBindAgain) {
  DriverObject* d = nullptr;
  ASSERT_EQ(StartNamed(nullptr, &d), 0);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
  // No driver is running here, so the service call has to bind by itself before it can answer.
  EXPECT_NE(EngineTickCount(), 0u);
  EXPECT_TRUE(binding::IsBound());
  // With no driver left to shut down, the test must release this binding itself, or later tests
  // would begin already bound.
  binding::Unbind();
}

// A module found through DLLPATH of the WIN.INI stand-in that lacks one ordinal answers
// ErrEntryNotFound for that service only.
TEST(Binding, MissingOrdinalFailsThatServiceOnly) {
  testenv::TempDir dir;
  std::string ini = dir.File("win.ini");
  // The first directory of the list does not exist, so the search has to go on past the semicolon
  // to the second.
  std::ofstream(ini) << "[orval]\nDllPath=" << dir.path() << "/none;" << testenv::BuildDir() << "/lib\n";
  setenv("ORVAL_WININI", ini.c_str(), 1);
  DriverObject* d = nullptr;
  Result r = StartNamed("ORVALMISS.DLL", &d);
  // Cleared before the assertion, which would otherwise return with the variable still set for
  // later tests.
  unsetenv("ORVAL_WININI");
  ASSERT_EQ(r, 0);
  EXPECT_EQ(EngineTickCount(), 0u);
  EXPECT_EQ(binding::LastError(), ErrEntryNotFound);
  uint16_t h = 0, m = 0, ms = 0;
  EXPECT_EQ(EngineGetTime(&h, &m, &ms), 0);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
}

// A module the binding loads itself is told when it is bound (with the default module name,
// whatever name start-up gave) and unbound, and is unloaded at shutdown; one that was loaded
// already stays loaded.
TEST(Binding, InitAndExitEntriesFrameTheBinding) {
  testenv::TempDir dir;
  std::string ini = dir.File("win.ini");
  std::ofstream(ini) << "[ORVAL]\nDLLPATH=" << testenv::BuildDir() << "/lib\n";
  setenv("ORVAL_WININI", ini.c_str(), 1);
  unsetenv("ORVAL_HOOKS_INIT");
  unsetenv("ORVAL_HOOKS_EXIT");
  // RTLD_NOLOAD only reports a module that is already loaded. Null here is the precondition for
  // the unload check further down.
  ASSERT_EQ(dlopen("liborvalhooks.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
  DriverObject* d = nullptr;
  ASSERT_EQ(StartNamed("ORVALHOOKS.DLL", &d), 0);
  ASSERT_NE(std::getenv("ORVAL_HOOKS_INIT"), nullptr);
  EXPECT_STREQ(std::getenv("ORVAL_HOOKS_INIT"), "1,ORVAL01.DLL,QRM");
  EXPECT_EQ(std::getenv("ORVAL_HOOKS_EXIT"), nullptr);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
  ASSERT_NE(std::getenv("ORVAL_HOOKS_EXIT"), nullptr);
  EXPECT_STREQ(std::getenv("ORVAL_HOOKS_EXIT"), "x");
  EXPECT_EQ(dlopen("liborvalhooks.so", RTLD_NOW | RTLD_NOLOAD), nullptr) << "the driver unloads what it loaded";

  void* module = dlopen((testenv::BuildDir() + "/lib/liborvalhooks.so").c_str(), RTLD_NOW);
  ASSERT_NE(module, nullptr) << dlerror();
  ASSERT_EQ(StartNamed("ORVALHOOKS.DLL", &d), 0);
  EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
  // The hooks append to what they find: the second binding adds its record after a semicolon, and
  // the second unbinding turns "x" into "xx".
  EXPECT_STREQ(std::getenv("ORVAL_HOOKS_INIT"), "1,ORVAL01.DLL,QRM;1,ORVAL01.DLL,QRM");
  EXPECT_STREQ(std::getenv("ORVAL_HOOKS_EXIT"), "xx");
  void* still = dlopen("liborvalhooks.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, module) << "a module loaded before stays loaded";
  // A successful RTLD_NOLOAD lookup takes a reference of its own, so it needs a dlclose besides
  // the one for module.
  if (still) dlclose(still);
  dlclose(module);
  unsetenv("ORVAL_WININI");
}

}  // namespace
