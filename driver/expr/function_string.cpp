#include <cstring>

#include "expr/eval_context.h"
#include "expr/eval_convert.h"
#include "expr/function_handlers.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"
#include "lgx01.h"

namespace {

void PushText(const char* text, size_t length) { Push(PoolString(text, length)); }

template <typename Map>
void MapCharacters(Map map) {
  const TextView s = ToText(Pop());
  char* text = CopyToPool(s.text, s.length);
  for (uint16_t i = 0; i < s.length; ++i) text[i] = static_cast<char>(map(static_cast<unsigned char>(text[i])));
  Push(MakeString(s.length, text));
}

// A count or position above the longest string fails before anything is taken.
int32_t Length(const ExprValue& cell) {
  const int32_t n = ToLong(cell);
  if (n > static_cast<int32_t>(kMaxStringLength)) RaiseExprError(ExprStringTooLong);
  return n;
}

}  // namespace

void FnUpper(int) {
  MapCharacters([](unsigned c) { return lgx01::ToUpper(g_eval.langDriver, static_cast<uint16_t>(c)) & 0xFF; });
}

void FnLower(int) {
  MapCharacters([](unsigned c) { return lgx01::ToLower(g_eval.langDriver, static_cast<uint16_t>(c)) & 0xFF; });
}

// In probe mode the trims keep their argument whole, so that a key keeps its full width.
void FnLtrim(int) {
  const TextView s = ToText(Pop());
  uint16_t from = 0;
  while (!g_eval.probe && from < s.length && s.text[from] == ' ') ++from;
  PushText(s.text + from, s.length - from);
}

void FnRtrim(int) {
  const TextView s = ToText(Pop());
  uint16_t length = s.length;
  while (!g_eval.probe && length > 0 && s.text[length - 1] == ' ') --length;
  PushText(s.text, length);
}

void FnLeft(int) {
  const int32_t n = Length(Pop());
  const TextView s = ToText(Pop());
  PushText(s.text, n < 0 ? 0 : n >= s.length ? s.length : static_cast<size_t>(n));
}

void FnRight(int) {
  const int32_t n = Length(Pop());
  const TextView s = ToText(Pop());
  const size_t take = n < 0 ? 0 : n >= s.length ? s.length : static_cast<size_t>(n);
  PushText(s.text + (s.length - take), take);
}

void FnSubstr(int argCount) {
  int32_t count = -1;  // to the end
  bool counted = false;
  if (argCount == 3) {
    count = ToShort(Pop());
    counted = true;
  }
  const int32_t start = ToShort(Pop());
  const TextView s = ToText(Pop());
  if (start < 1 || start > s.length) {
    Warn(ExprMathDomain);
    return PushText("", 0);
  }
  const size_t rest = s.length - static_cast<size_t>(start - 1);
  size_t take = rest;
  if (counted) take = count <= 0 ? 0 : static_cast<size_t>(count) < rest ? static_cast<size_t>(count) : rest;
  PushText(s.text + (start - 1), take);
}
