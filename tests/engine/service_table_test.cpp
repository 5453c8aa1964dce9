/*
 * Checks the lookup that hands out engine services by ordinal, first in the engine itself and then
 * in a test module that lacks one of them. An unknown ordinal gives null, and a known one gives
 * the address of the function itself, which lets the tests compare pointers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "services.h"
#include "test_env.h"

extern "C" void* OrvalServiceByOrdinal(uint16_t ordinal);

namespace {

// The services of memory, files, locks, dates, numbers, names, configuration, errors, context
// and language drivers.
constexpr uint16_t kOrdinals[] = {
    600, 601,  603, 604, 772, 774, 608,  609,  610,  611,  612,  613,  614,  615,  616,  623,  627,  629,  656,  964,
    967, 668,  996, 653, 654, 622, 658,  691,  692,  694,  1096, 1125, 1002, 1029, 1030, 1031, 1033, 1034, 142,  660,
    661, 970,  973, 974, 976, 977, 1113, 1114, 1041, 1118, 1061, 1095, 1040, 995,  997,  685,  884,  895,  1019, 1021,
    992, 1126, 785, 789, 790, 794, 796,  798,  808,  809,  810,  811,  778,  779,  990,  991,  993,
};

TEST(ServiceTable, ExportsEveryServiceByItsOrdinal) {
  for (uint16_t o : kOrdinals) EXPECT_NE(OrvalServiceByOrdinal(o), nullptr) << o;
  EXPECT_EQ(OrvalServiceByOrdinal(1096), reinterpret_cast<void*>(&host::EngineTickCount));
  EXPECT_EQ(OrvalServiceByOrdinal(3), nullptr);
}

TEST(ServiceTable, TheTestModuleLacksOnlyTheTickCount) {
  std::string path = testenv::BuildDir() + "/lib/liborvalmiss.so";
  // The module exports its lookup under the same name as the engine's. RTLD_LOCAL keeps it out of
  // the global scope, and dlsym on this handle picks the right one.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto lookup = reinterpret_cast<ServiceByOrdinalProc>(dlsym(module, ORVAL_SERVICE_BY_ORDINAL));
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup(1096), nullptr);
  // The same address as the engine's own function shows that the module passes the request on.
  EXPECT_EQ(lookup(600), reinterpret_cast<void*>(&host::EngineAlloc));
  dlclose(module);
}

}  // namespace
