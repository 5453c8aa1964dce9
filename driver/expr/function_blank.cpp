// ISBLANK and EMPTY: whether a value holds nothing. ISBLANK looks at a field's stored text,
// EMPTY at the value a field converts to.
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

// Without a record, and in probe mode, every field is blank.
bool IsBlankField(const ExprValue& cell) {
  if (cell.type == TagMemoField || g_eval.probe) return true;
  const FieldRef ref = FieldRefOf(cell);
  const uint16_t width = cell.type == TagLogicalField ? 1 : ref.width;
  const char* text = FieldText(ref, width);
  return !text || IsBlankText(text, width);
}

}  // namespace

void FnIsBlank(int) {
  const ExprValue x = Pop();
  bool blank = false;
  if (IsFieldRefTag(x.type)) {
    blank = IsBlankField(x);
  } else if (x.type == TagDate) {
    blank = DateOf(x) == kBlankDate;
  } else if (x.type == TagString) {
    blank = IsBlankText(StringTextOf(x), StringLengthOf(x));
  }
  Push(MakeLogical(blank));
}

void FnEmpty(int) {
  const ExprValue x = Pop();
  if (x.type == TagMemoField || (IsFieldRefTag(x.type) && g_eval.probe)) return Push(MakeLogical(true));
  bool empty = true;
  switch (x.type) {
    case TagCharField:
    case TagString: {
      const TextView s = ToText(x);
      empty = IsBlankText(s.text, s.length);
      break;
    }
    default: {
      const ExprValue v = FieldValue(x);
      if (v.type == TagInteger) empty = IntegerOf(v) == 0;
      if (v.type == TagFloat) empty = FloatOf(v) == 0;
      if (v.type == TagLogical) empty = !LogicalOf(v);
      if (v.type == TagDate) empty = DateOf(v) == kBlankDate;
      break;
    }
  }
  Push(MakeLogical(empty));
}
