#include <gtest/gtest.h>

#include "expr/expr_globals.h"

namespace {

TEST(ExprGlobals, StartAllocatesStopReleases) {
  ASSERT_EQ(StartExpressionEngine("VL437US0"), ExprOk);
  ASSERT_NE(g_expr.valueStack, nullptr);
  ASSERT_NE(g_expr.stringPool, nullptr);
  EXPECT_EQ(g_expr.stringPool->size, kFirstPoolBlockBytes);
  EXPECT_EQ(g_expr.stringPool->used, 0u);
  // A second start replaces the areas instead of leaking them (the leak checker watches).
  g_expr.stringPool->next = NewStringPoolBlock(64);
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  EXPECT_EQ(g_expr.stringPool->next, nullptr);
  FieldNameTable table{};
  g_expr.currentFields = &table;
  StopExpressionEngine();
  EXPECT_EQ(g_expr.valueStack, nullptr);
  EXPECT_EQ(g_expr.stringPool, nullptr);
  EXPECT_EQ(g_expr.currentFields, nullptr);
  StopExpressionEngine();  // stopping twice is harmless
}

}  // namespace
