// What the function handlers share: numeric arguments, results pushed as the library makes
// them (strings in the pool, floats held inside the extended range), optional arguments that
// are ignored, and the blank test of a text.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "expr/eval_convert.h"
#include "expr/eval_operators.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"

// The value of a numeric argument (a field converted, an integer or float as it is); any
// other class fails with ExprWrongType.
inline ExprValue NumericValue(const ExprValue& cell) {
  if (!IsNumericClass(cell.type)) RaiseExprError(ExprWrongType);
  return FieldValue(cell);
}

// A pool copy of `length` bytes of text as the result.
inline void PushText(const char* text, size_t length) { Push(PoolString(text, length)); }

// A string result written in place: room for `length` characters in the pool, pushed once
// filled by the caller through the pointer it returns (valid until the instruction ends).
inline char* PushNewText(size_t length) {
  char* text = NewPoolString(length);
  Push(MakeString(static_cast<uint16_t>(length), text));
  return text;
}

// A float result of the mathematics library: beyond the extended range it is NumericErrorValue
// (a math error), below the normal range 0.
inline void PushFloat(long double x) {
  if (std::fpclassify(x) == FP_SUBNORMAL) x = 0;
  Push(FloatResult(x));
}

// The argument a function accepts and ignores (an alias, the any-value of TIME, OS, VERSION),
// when it was given.
inline void DropOptional(int argCount, int withIt) {
  if (argCount == withIt) Pop();
}

inline bool IsBlankText(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}
