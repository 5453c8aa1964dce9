// Start-up when the engine's memory runs out at each of its allocations in turn: every failure
// answers ErrNoMemory and leaves nothing allocated and nothing bound (the sanitizer build
// reports what a failed start-up leaks).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "abi/dispatch_table.h"
#include "engine/binding.h"
#include "expr/expr_globals.h"
#include "frame/driver_globals.h"
#include "module/startup.h"
#include "test_env.h"

namespace {

TEST(StartupFailure, EachFailedAllocationFreesWhatWasTakenAndUnbinds) {
  // Loaded here first, the module is the one the binding finds already loaded.
  void* module = dlopen((testenv::BuildDir() + "/lib/liborvalfail.so").c_str(), RTLD_NOW);
  ASSERT_NE(module, nullptr) << dlerror();
  auto failAfter = reinterpret_cast<void (*)(int)>(dlsym(module, "OrvalFailAllocAfter"));
  ASSERT_NE(failAfter, nullptr);
  int failures = 0;
  bool started = false;
  for (int succeeding = 0; succeeding < 32 && !started; ++succeeding) {
    SCOPED_TRACE(testing::Message() << "allocation " << succeeding + 1 << " fails");
    failAfter(succeeding);
    DriverStartInfo info{"ORVALFAIL.DLL"};
    DriverObject* d = reinterpret_cast<DriverObject*>(1);
    const Result r = XDRVINIT(0, nullptr, nullptr, &info, &d);
    if (r == 0) {
      started = true;
      EXPECT_TRUE(binding::IsBound());
      EXPECT_EQ(d->dispatchTable->Shutdown(d), 0);
      continue;
    }
    ++failures;
    EXPECT_EQ(r, ErrNoMemory);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(g_driver.current, nullptr);
    EXPECT_EQ(g_driver.workBuffer, nullptr);
    EXPECT_EQ(g_driver.lockManager, nullptr);
    EXPECT_EQ(g_expr.valueStack, nullptr);
    EXPECT_EQ(g_expr.stringPool, nullptr);
    EXPECT_FALSE(binding::IsBound());
  }
  failAfter(-1);
  EXPECT_TRUE(started);
  // The driver object, the work buffer, the lock manager and the two expression areas.
  EXPECT_GE(failures, 5);
  dlclose(module);
}

}  // namespace
