// AT, RAT and LIKE: where one string occurs in another, and wildcard matching.
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

// The 1-based position of the n-th occurrence of pattern counted from the end of target; each
// next match ends before the last character of the one before (overlapping matches count).
int SearchTextBackward(TextView pattern, TextView target, int32_t occurrence) {
  if (pattern.length == 0 || pattern.length > target.length) return 0;
  int32_t found = 0;
  for (size_t at = size_t{target.length} - pattern.length + 1; at-- > 0;) {
    if (std::memcmp(target.text + at, pattern.text, pattern.length) == 0 && ++found == occurrence) {
      return static_cast<int>(at + 1);
    }
  }
  return 0;
}

// * matches any run of characters, ? any one; other bytes match themselves. The scan keeps the
// last * and the text position it was tried at, and on a mismatch lets that * take one more
// character, so every way of matching is covered without recursion.
bool MatchWildcards(TextView pattern, TextView s) {
  size_t p = 0, t = 0;
  size_t star = SIZE_MAX, starText = 0;
  while (t < s.length) {
    if (p < pattern.length && (pattern.text[p] == '?' || pattern.text[p] == s.text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.length && pattern.text[p] == '*') {
      star = p++;
      starText = t;
    } else if (star != SIZE_MAX) {
      p = star + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.length && pattern.text[p] == '*') ++p;
  return p == pattern.length;
}

}  // namespace

void FnAt(int argCount) {
  const int32_t n = argCount == 3 ? ToLong(Pop()) : 1;
  const TextView target = ToText(Pop());
  const TextView pattern = ToText(Pop());
  if (n < 1) {
    Warn(ExprArgRange);
    return Push(MakeInteger(0));
  }
  Push(MakeInteger(SearchText(pattern, target, n)));
}

// An occurrence below 1 is taken as the last one.
void FnRat(int argCount) {
  int32_t n = argCount == 3 ? ToLong(Pop()) : 1;
  const TextView target = ToText(Pop());
  const TextView pattern = ToText(Pop());
  if (n < 1) {
    Warn(ExprArgRange);
    n = 1;
  }
  Push(MakeInteger(SearchTextBackward(pattern, target, n)));
}

// Trailing blanks of s beyond the pattern's length do not count, and an empty s matches only
// the empty pattern.
void FnLike(int) {
  TextView s = ToText(Pop());
  const TextView pattern = ToText(Pop());
  while (s.length > pattern.length && s.text[s.length - 1] == ' ') --s.length;
  Push(MakeLogical(s.length == 0 ? pattern.length == 0 : MatchWildcards(pattern, s)));
}
