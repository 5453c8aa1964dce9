// SOUNDEX and DIFFERENCE: the 4-character sound code of a word from the language driver's
// sound classes, and how far two codes agree.
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "lgx01.h"

namespace {

constexpr int kCodeLength = 4;

bool IsLetter(char c) { return lgx01::IsLetter(g_eval.langDriver, static_cast<unsigned char>(c)); }

// The first letter upper-cased, then the sound digits of the letters that follow it up to the
// first non-letter: a digit is written when it is not 0 and differs from the letter before's,
// so a letter without a class parts two equal digits. "0000" when no letter comes first.
void Soundex(TextView s, char code[kCodeLength]) {
  for (int i = 0; i < kCodeLength; ++i) code[i] = '0';
  uint16_t i = 0;
  while (i < s.length && s.text[i] == ' ') ++i;
  if (i >= s.length || !IsLetter(s.text[i])) return;
  code[0] = static_cast<char>(lgx01::ToUpper(g_eval.langDriver, static_cast<unsigned char>(s.text[i])));
  int written = 1;
  uint16_t previous = 0;
  for (++i; i < s.length && IsLetter(s.text[i]) && written < kCodeLength; ++i) {
    const uint16_t digit = lgx01::SoundClass(g_eval.langDriver, static_cast<unsigned char>(s.text[i])) % 10;
    if (digit != 0 && digit != previous) code[written++] = static_cast<char>('0' + digit);
    previous = digit;
  }
}

// 1 for equal first letters; then, starting the second code at position k = 1, 2, 3 in turn,
// each digit of the first that matches the next digit of the second counts; the starts end
// with the first one after which the count is not 0.
int Agreement(const char a[kCodeLength], const char b[kCodeLength]) {
  int count = a[0] == b[0] ? 1 : 0;
  for (int k = 1; k < kCodeLength; ++k) {
    int j = k;
    for (int i = 1; i < kCodeLength; ++i) {
      if (j < kCodeLength && a[i] == b[j]) {
        ++count;
        ++j;
      }
    }
    if (count != 0) break;
  }
  return count;
}

}  // namespace

void FnSoundex(int) {
  char code[kCodeLength];
  Soundex(ToText(Pop()), code);
  PushText(code, kCodeLength);
}

void FnDifference(int) {
  char a[kCodeLength], b[kCodeLength];
  Soundex(ToText(Pop()), a);  // the second argument's code
  Soundex(ToText(Pop()), b);
  const int one = Agreement(a, b), other = Agreement(b, a);
  Push(MakeInteger(one > other ? one : other));
}
