// MAX and MIN: the greater or smaller of two values of one class, by the comparison of the
// relational operators under the context's exact flag.
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

// The chosen operand itself: a numeric field as its value (the comparison read it), any other
// field as its reference.
void PushChosen(const ExprValue& chosen) { Push(IsNumericClass(chosen.type) ? FieldValue(chosen) : chosen); }

}  // namespace

// a when the two compare equal.
void FnMax(int) {
  const ExprValue b = Pop();
  const ExprValue a = Pop();
  PushChosen(CompareValues(a, b, g_eval.exact) < 0 ? b : a);
}

// b when the two compare equal.
void FnMin(int) {
  const ExprValue b = Pop();
  const ExprValue a = Pop();
  PushChosen(CompareValues(a, b, g_eval.exact) < 0 ? a : b);
}
