/*
 * Allocates and releases the expression engine's shared work areas. Start and stop both leave
 * g_expr consistent: pointers are either usable or null, which lets StopExpressionEngine run at
 * any time, even twice.
 */
#include "expr/expr_globals.h"

#include <new>

#include "engine/binding.h"

ExprGlobals g_expr;

StringPoolBlock* NewStringPoolBlock(uint32_t size) {
  // Header and data share one allocation, so a single EngineFree releases both.
  void* memory = EngineAllocZeroed(1, static_cast<uint32_t>(sizeof(StringPoolBlock)) + size);
  if (!memory) return nullptr;
  return new (memory) StringPoolBlock{nullptr, size, 0};
}

void FreeStringPoolBlock(StringPoolBlock* block) { EngineFree(block); }

ExprError StartExpressionEngine(const char*) {
  // Releasing earlier areas first keeps a repeated start from leaking them.
  StopExpressionEngine();
  g_expr.randomState = kRandomStartState;
  g_expr.valueStack = static_cast<uint8_t*>(EngineAllocZeroed(1, kValueStackBytes));
  g_expr.stringPool = NewStringPoolBlock(kFirstPoolBlockBytes);
  if (!g_expr.valueStack || !g_expr.stringPool) {
    // One allocation may have succeeded, and it is given back here.
    StopExpressionEngine();
    return ExprOutOfMemory;
  }
  return ExprOk;
}

void StopExpressionEngine() {
  if (g_expr.valueStack) EngineFree(g_expr.valueStack);
  g_expr.valueStack = nullptr;
  while (g_expr.stringPool) {
    // The link must be read before its block is freed.
    StringPoolBlock* next = g_expr.stringPool->next;
    FreeStringPoolBlock(g_expr.stringPool);
    g_expr.stringPool = next;
  }
  g_expr.currentFields = nullptr;
}
