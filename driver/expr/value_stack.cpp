/*
 * Stacks cells in a fixed byte area, with g_depth alone telling which of them are live. Pop and
 * Unwind just lower g_depth and leave the bytes in place, which is why LastPopped can still read
 * the popped cell until a push overwrites it.
 */
#include "expr/value_stack.h"

#include <cstring>

#include "expr/expr_error.h"
#include "expr/expr_globals.h"

namespace {

size_t g_depth = 0;

ExprValue* CellAt(size_t index) {  // index 0 is the bottom cell, at the end of the area
  return reinterpret_cast<ExprValue*>(g_expr.valueStack + kValueStackBytes - (index + 1) * sizeof(ExprValue));
}

}  // namespace

size_t StackDepth() { return g_depth; }

void Unwind(size_t depth) {
  if (depth < g_depth) g_depth = depth;
}

void Push(const ExprValue& cell) {
  if (!g_expr.valueStack) RaiseExprError(ExprOutOfMemory);
  if (g_depth >= kMaxStackCells) RaiseExprError(ExprStackOverflow);
  std::memcpy(CellAt(g_depth), &cell, sizeof cell);
  ++g_depth;
}

ExprValue Pop() {
  if (g_depth == 0 || !g_expr.valueStack) RaiseExprError(ExprStackUnderflow);
  --g_depth;
  ExprValue cell;
  std::memcpy(&cell, CellAt(g_depth), sizeof cell);
  return cell;
}

ExprValue* Top() {
  if (g_depth == 0 || !g_expr.valueStack) RaiseExprError(ExprStackUnderflow);
  return CellAt(g_depth - 1);
}

const ExprValue* LastPopped() { return CellAt(g_depth); }

ExprValue* StackCells(size_t* count) {
  *count = g_expr.valueStack ? g_depth : 0;
  // The top cell has the lowest address, so the array runs from the top cell to the bottom one.
  return *count ? CellAt(g_depth - 1) : nullptr;
}
