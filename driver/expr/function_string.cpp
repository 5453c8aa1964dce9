// UPPER, LOWER, PROPER, the trims, LEFT, RIGHT, SUBSTR and STUFF: strings cut, joined and
// recased. Character fields are their full-width text, memo fields the empty string.
#include <algorithm>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "lgx01.h"

namespace {

template <typename Map>
void MapCharacters(Map map) {
  const TextView s = ToText(Pop());
  char* text = PushNewText(s.length);
  for (uint16_t i = 0; i < s.length; ++i) text[i] = static_cast<char>(map(static_cast<unsigned char>(s.text[i])));
}

unsigned Upper(unsigned c) { return lgx01::ToUpper(g_eval.langDriver, static_cast<uint16_t>(c)) & 0xFF; }
unsigned Lower(unsigned c) { return lgx01::ToLower(g_eval.langDriver, static_cast<uint16_t>(c)) & 0xFF; }

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A count or position above the longest string fails before anything is taken.
int32_t Length(const ExprValue& cell) {
  const int32_t n = ToLong(cell);
  if (n > static_cast<int32_t>(kMaxStringLength)) RaiseExprError(ExprStringTooLong);
  return n;
}

}  // namespace

void FnUpper(int) { MapCharacters(Upper); }

void FnLower(int) { MapCharacters(Lower); }

// Each word, a run of characters up to white space, is capitalised; the white space stays.
void FnProper(int) {
  const TextView s = ToText(Pop());
  char* text = PushNewText(s.length);
  bool wordStart = true;
  for (uint16_t i = 0; i < s.length; ++i) {
    const char c = s.text[i];
    if (IsWhiteSpace(c)) {
      text[i] = c;
      wordStart = true;
      continue;
    }
    text[i] =
        static_cast<char>(wordStart ? Upper(static_cast<unsigned char>(c)) : Lower(static_cast<unsigned char>(c)));
    wordStart = false;
  }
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

// The start is held to 1 .. length + 1 and the count to the characters left from it, so the
// replaced part always lies inside s.
void FnStuff(int) {
  const TextView r = ToText(Pop());
  const int64_t count = ToLong(Pop());
  const int64_t start = ToLong(Pop());
  const TextView s = ToText(Pop());
  const size_t head = static_cast<size_t>(std::clamp<int64_t>(start, 1, int64_t{s.length} + 1) - 1);
  const size_t cut = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(s.length - head)));
  const size_t tail = s.length - head - cut;
  char* text = PushNewText(head + r.length + tail);
  std::memcpy(text, s.text, head);
  std::memcpy(text + head, r.text, r.length);
  std::memcpy(text + head + r.length, s.text + head + cut, tail);
}
