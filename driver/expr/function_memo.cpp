// MEMLINES and MLINE: memo text is not available to expressions, so a memo has no lines; the
// arguments are checked as the functions take them (memo line width 8 to 255).
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr int32_t kMinLineWidth = 8, kMaxLineWidth = 255;

void CheckWidth(const ExprValue& cell) {
  const int32_t width = ToLong(cell);
  if (width < kMinLineWidth || width > kMaxLineWidth) Warn(ExprArgRange);
}

void CheckMemo(const ExprValue& cell) {
  if (cell.type != TagMemoField) RaiseExprError(ExprWrongType);
}

}  // namespace

void FnMemLines(int argCount) {
  if (argCount == 2) CheckWidth(Pop());
  CheckMemo(Pop());
  Push(MakeInteger(0));
}

void FnMLine(int argCount) {
  if (argCount == 3) CheckWidth(Pop());
  if (argCount >= 2) ToLong(Pop());  // the line number
  CheckMemo(Pop());
  PushText("", 0);
}
