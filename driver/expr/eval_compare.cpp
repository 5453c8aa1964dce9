/*
 * Compares two values and searches text for the relational and containment operators.
 * CompareValues picks the comparison by the left operand's class and requires the right operand to
 * match it, raising ExprWrongType otherwise. RelationalOperator turns its -1, 0 or 1 into a
 * logical according to the opcode. Text ordering is left to the language driver, while SearchText
 * compares plain bytes.
 */
#include <cmath>
#include <cstring>

#include "expr/code_form.h"
#include "expr/eval_context.h"
#include "expr/eval_operators.h"
#include "expr/number_digits.h"
#include "expr/value_stack.h"
#include "lgx01.h"

namespace {

int Sign(int64_t x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

// Both numbers are reduced to rounded decimal digits, so a difference beyond kCompareDecimals
// places does not make them unequal.
int CompareFloats(long double a, long double b) {
  // Infinities are ordered directly, without digits. A NaN is neither less nor greater, so it
  // compares as equal to anything.
  if (!std::isfinite(a) || !std::isfinite(b)) return a < b ? -1 : a > b ? 1 : 0;
  NumberDigits x, y;
  DigitsFromFloat(a, kCompareDecimals, &x);
  DigitsFromFloat(b, kCompareDecimals, &y);
  const bool xZero = x.length == 0, yZero = y.length == 0;
  if (xZero && yZero) return 0;
  // Against zero, only the other number's sign matters.
  if (xZero) return y.negative ? 1 : -1;
  if (yZero) return x.negative ? -1 : 1;
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  const int reverse = x.negative ? -1 : 1;
  // With equal signs the decimal point's position decides first, then the digits. For -5 against
  // -3 the digits compare as 1, and reverse turns that into -1.
  if (x.point != y.point) return reverse * Sign(int64_t{x.point} - y.point);
  return reverse * Sign(std::strcmp(x.digits, y.digits));
}

int CompareNumbers(const ExprValue& left, const ExprValue& right) {
  if (!IsNumericClass(right.type)) RaiseExprError(ExprWrongType);
  const ExprValue l = FieldValue(left), r = FieldValue(right);
  // The difference is taken in 64 bits, since INT32_MIN minus 1 would overflow 32.
  if (l.type == TagInteger && r.type == TagInteger) return Sign(int64_t{IntegerOf(l)} - IntegerOf(r));
  return CompareFloats(ToFloat(l), ToFloat(r));
}

int CompareTexts(const ExprValue& left, const ExprValue& right, bool exact) {
  if (!IsCharacterClass(right.type)) RaiseExprError(ExprWrongType);
  const TextView a = ToText(left), b = ToText(right);
  return Sign(lgx01::CompareTexts(g_eval.langDriver, reinterpret_cast<const uint8_t*>(a.text), a.length,
                                  reinterpret_cast<const uint8_t*>(b.text), b.length, exact));
}

}  // namespace

int CompareValues(const ExprValue& left, const ExprValue& right, bool exact) {
  if (IsNumericClass(left.type)) return CompareNumbers(left, right);
  if (IsCharacterClass(left.type)) return CompareTexts(left, right, exact);
  if (IsDateClass(left.type)) {
    const JulianDay r = ToDate(right);
    return Sign(int64_t{ToDate(left)} - r);
  }
  if (IsLogicalClass(left.type)) {
    // False sorts before true.
    const bool r = ToLogical(right);
    return Sign(int{ToLogical(left)} - int{r});
  }
  RaiseExprError(ExprWrongType);
}

int SearchText(TextView pattern, TextView target, int occurrence) {
  if (pattern.length == 0 || pattern.length > target.length) return 0;
  int found = 0;
  for (size_t at = 0; at + pattern.length <= target.length; ++at) {
    // The count rises only on a match, and the search moves on by one byte, so the second "aa" in
    // "aaaa" is found at position 2. An occurrence below 1 is never reached and gives 0.
    if (std::memcmp(target.text + at, pattern.text, pattern.length) == 0 && ++found == occurrence) {
      return static_cast<int>(at + 1);
    }
  }
  return 0;
}

void RelationalOperator(uint16_t opcode) {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  // The == operator is exact whatever the context says; the others follow g_eval.exact.
  const int c = CompareValues(left, right, opcode == OpExactEqual || g_eval.exact);
  bool result = false;
  switch (opcode) {
    case OpLess: result = c < 0; break;
    case OpLessEqual: result = c <= 0; break;
    case OpGreater: result = c > 0; break;
    case OpGreaterEqual: result = c >= 0; break;
    case OpNotEqual: result = c != 0; break;
    default: result = c == 0; break;  // OpEqual, OpExactEqual
  }
  Push(MakeLogical(result));
}

void ContainsOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  const TextView pattern = ToText(left);
  // The left operand has already been checked as text by now. A memo on the right is answered here
  // without ToText, so it does not raise ExprMemoInKey in probe mode.
  if (right.type == TagMemoField) return Push(MakeLogical(false));
  if (!IsCharacterClass(right.type)) RaiseExprError(ExprWrongType);
  Push(MakeLogical(SearchText(pattern, ToText(right), 1) > 0));
}
