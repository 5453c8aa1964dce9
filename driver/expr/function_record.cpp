// The functions of the current record and its table: RECNO, DELETED, FCOUNT/FLDCOUNT, FIELD,
// RECSIZE. An alias argument names no other work area here: it is taken and ignored.
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "lgx01.h"

namespace {

constexpr size_t kFieldNameRoom = sizeof(FieldDesc::name);

bool IsNameStart(char c) { return c == '_' || lgx01::IsLetter(g_eval.langDriver, static_cast<unsigned char>(c)); }
bool IsNamePart(char c) { return c == '_' || lgx01::IsLetterOrDigit(g_eval.langDriver, static_cast<unsigned char>(c)); }

bool IsPlainName(const char* name, size_t length) {
  if (length == 0 || !IsNameStart(name[0])) return false;
  for (size_t i = 1; i < length; ++i) {
    if (!IsNamePart(name[i])) return false;
  }
  return true;
}

}  // namespace

void FnRecno(int argCount) {
  DropOptional(argCount, 1);
  Push(MakeInteger(static_cast<int32_t>(g_eval.recordNumber)));
}

void FnDeleted(int argCount) {
  DropOptional(argCount, 1);
  const bool deleted =
      !g_eval.noRecord && !g_eval.probe && g_eval.record && g_eval.recordLength > 0 && g_eval.record[0] == '*';
  Push(MakeLogical(deleted));
}

void FnFieldCount(int argCount) {
  DropOptional(argCount, 1);
  Push(MakeInteger(g_eval.fields ? g_eval.fieldCount : 0));
}

// The name of field n (from 1) as the descriptors hold it, in colons when it is no plain
// identifier; the empty string for a number outside the fields.
void FnField(int argCount) {
  DropOptional(argCount, 2);
  const int32_t n = ToLong(Pop());
  if (!g_eval.fields || n < 1 || n > g_eval.fieldCount) return PushText("", 0);
  const char* name = g_eval.fields[n - 1].name;
  const size_t length = strnlen(name, kFieldNameRoom);
  if (IsPlainName(name, length)) return PushText(name, length);
  char* text = PushNewText(length + 2);
  text[0] = ':';
  std::memcpy(text + 1, name, length);
  text[length + 1] = ':';
}

// The record size is not part of the evaluation context.
void FnRecSize(int argCount) {
  DropOptional(argCount, 1);
  Push(MakeInteger(0));
}
