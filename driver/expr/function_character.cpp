// LEN, ASC, CHR, the letter tests ISALPHA, ISLOWER and ISUPPER, and the character-set
// translations ANSI and OEM, all under the language driver of the evaluation context.
#include <cmath>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "lgx01.h"

namespace {

// The first character of the argument tested by a language-driver routine; false for the
// empty string.
void TestFirst(bool (*test)(uint32_t, uint16_t)) {
  const TextView s = ToText(Pop());
  Push(MakeLogical(s.length > 0 && test(g_eval.langDriver, static_cast<unsigned char>(s.text[0]))));
}

// The translation works on NUL-terminated texts, so a string holding NULs is translated piece
// by piece; the pool keeps a NUL after the last one.
void Translate(void (*translate)(uint32_t, char*)) {
  const TextView s = ToText(Pop());
  char* text = PushNewText(s.length);
  std::memcpy(text, s.text, s.length);
  for (char* piece = text; piece < text + s.length; piece += std::strlen(piece) + 1) {
    translate(g_eval.langDriver, piece);
  }
}

}  // namespace

void FnLen(int) { Push(MakeInteger(ToText(Pop()).length)); }

void FnAsc(int) {
  const TextView s = ToText(Pop());
  Push(MakeInteger(s.length > 0 ? static_cast<unsigned char>(s.text[0]) : 0));
}

void FnChr(int) {
  const long double n = std::trunc(ToFloat(Pop()));
  if (!(n >= 0 && n < 256)) {  // NumericErrorValue too
    Warn(ExprMathDomain);
    return PushText("", 0);
  }
  const char c = static_cast<char>(static_cast<unsigned char>(n));
  PushText(&c, 1);
}

void FnIsAlpha(int) { TestFirst(lgx01::IsLetter); }
void FnIsLower(int) { TestFirst(lgx01::IsLower); }
void FnIsUpper(int) { TestFirst(lgx01::IsUpper); }

void FnAnsi(int) { Translate(lgx01::OemToAnsi); }
void FnOem(int) { Translate(lgx01::AnsiToOem); }
