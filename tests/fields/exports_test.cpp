// The float comparisons as the engine reaches them: by name from the driver module.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "fields/field_types.h"
#include "test_env.h"

namespace {

// Loads the built driver module at run time, finds the key and filter comparisons by plain name
// and calls both on four-byte numeric text, where blank against zero tells the two apart.
TEST(Exports, FloatComparisonsAreExportedByName) {
  const std::string path = testenv::BuildDir() + "/lib/liborvdrv01.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto key = reinterpret_cast<FieldCompareProc>(dlsym(module, "FLOATCOMPARE"));
  auto filter = reinterpret_cast<FieldCompareProc>(dlsym(module, "FILTFLOATCOMPARE"));
  ASSERT_NE(key, nullptr);
  ASSERT_NE(filter, nullptr);
  // Each literal holds a fifth, terminating zero byte; the 4 passed below stops the comparison
  // before it.
  const uint8_t blank[] = "    ";
  const uint8_t zero[] = "   0";
  const uint8_t ten[] = "  10";
  const uint8_t nine[] = "   9";
  EXPECT_EQ(key(0, 0, blank, zero, 4), -1) << "in keys a blank sorts below zero";
  EXPECT_EQ(filter(0, 0, blank, zero, 4), 0) << "in filters a blank equals zero";
  EXPECT_EQ(key(0, 0, ten, nine, 4), 1);
  EXPECT_EQ(filter(0, 0, nine, ten, 4), -1);
  dlclose(module);
}

}  // namespace
