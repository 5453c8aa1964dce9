#include "expr/expr_globals.h"

#include <algorithm>
#include <new>

ExprGlobals g_expr;

StringPoolBlock* NewStringPoolBlock(uint32_t size) {
  void* memory = ::operator new(sizeof(StringPoolBlock) + size, std::nothrow);
  if (!memory) return nullptr;
  auto* block = new (memory) StringPoolBlock{nullptr, size, 0};
  std::fill_n(block->Data(), size, uint8_t{0});
  return block;
}

Result ExprGlobalsCreate(const char*) {
  ExprGlobalsRelease();
  g_expr.valueStack = new (std::nothrow) uint8_t[kValueStackBytes]();
  g_expr.stringPool = NewStringPoolBlock(kFirstPoolBlockBytes);
  if (!g_expr.valueStack || !g_expr.stringPool) {
    ExprGlobalsRelease();
    return ErrNoMemory;
  }
  return 0;
}

void ExprGlobalsRelease() {
  delete[] g_expr.valueStack;
  g_expr.valueStack = nullptr;
  while (g_expr.stringPool) {
    StringPoolBlock* next = g_expr.stringPool->next;
    ::operator delete(g_expr.stringPool);
    g_expr.stringPool = next;
  }
  g_expr.currentFields = nullptr;
}
