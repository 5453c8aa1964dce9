// The exported exact switch of the expression engine, as another part of the engine sets it:
// string comparisons blank-padded (exact) or over the right side's length.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "abi/expression_object.h"
#include "orval/database.h"

inline void SetExactComparisons(orval::Engine& engine, bool exact) {
  void* module = dlopen(engine.settings().driverPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  auto set = reinterpret_cast<uint16_t (*)(ExpressionObject*, uint32_t, uint16_t)>(
      dlsym(module, "TESSAINDEXOBJECTSETEXACTCB"));
  ASSERT_NE(set, nullptr);
  set(nullptr, 0, exact ? 0 : 1);
  dlclose(module);
}
