// The evaluator's value stack: 15-byte cells in the 8,192-byte area of the expression engine's
// globals, growing down from its end. A push onto a full stack raises ExprStackOverflow, a pop
// from an empty one ExprStackUnderflow.
#pragma once
#include <cstddef>

#include "expr/expr_value.h"

constexpr size_t kMaxStackCells = 8192 / sizeof(ExprValue);  // 546

// The number of cells on the stack; Unwind(depth) drops the cells above that depth.
size_t StackDepth();
void Unwind(size_t depth);

void Push(const ExprValue& cell);
ExprValue Pop();
// The cell on top, which the caller may change in place.
ExprValue* Top();
// The cell just popped: valid until the next push.
const ExprValue* LastPopped();
// The cells on the stack, contiguous from the top one; *count of them.
ExprValue* StackCells(size_t* count);
