#include "expr/eval_context.h"
#include "expr/eval_convert.h"
#include "expr/function_handlers.h"
#include "expr/value_stack.h"

// An alias argument names no other work area here: it is taken and ignored.
void FnRecno(int argCount) {
  if (argCount == 1) Pop();
  Push(MakeInteger(static_cast<int32_t>(g_eval.recordNumber)));
}

void FnDeleted(int argCount) {
  if (argCount == 1) Pop();
  const bool deleted = !g_eval.noRecord && !g_eval.probe && g_eval.record && g_eval.recordLength > 0 &&
                       g_eval.record[0] == '*';
  Push(MakeLogical(deleted));
}
