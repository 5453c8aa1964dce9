#include "expr/string_pool.h"

#include <cstring>

#include "expr/expr_error.h"
#include "expr/expr_globals.h"

namespace {

constexpr uint32_t kBlockBytes = 16384;

size_t PoolBytes() {
  size_t total = 0;
  for (StringPoolBlock* b = g_expr.stringPool; b; b = b->next) total += b->size;
  return total;
}

}  // namespace

char* NewPoolString(size_t length) {
  if (length > kMaxStringLength) RaiseExprError(ExprStringTooLong);
  if (!g_expr.stringPool) RaiseExprError(ExprOutOfMemory);
  const uint32_t need = static_cast<uint32_t>(length + 1);
  StringPoolBlock* last = g_expr.stringPool;
  while (last->next) last = last->next;
  if (last->size - last->used < need) {
    const uint32_t size = need > kBlockBytes ? need : kBlockBytes;
    if (PoolBytes() + size > kMaxStringPoolBytes) RaiseExprError(ExprStringPoolFull);
    StringPoolBlock* block = NewStringPoolBlock(size);
    if (!block) RaiseExprError(ExprStringPoolFull);
    last->next = block;
    last = block;
  }
  char* text = reinterpret_cast<char*>(last->Data() + last->used);
  last->used += need;
  text[length] = '\0';
  return text;
}

char* CopyToPool(const char* text, size_t length) {
  char* copy = NewPoolString(length);
  if (length) std::memcpy(copy, text, length);
  return copy;
}

void ResetStringPool() {
  StringPoolBlock* first = g_expr.stringPool;
  if (!first) return;
  while (first->next) {
    StringPoolBlock* next = first->next->next;
    FreeStringPoolBlock(first->next);
    first->next = next;
  }
  first->used = 0;
}
