/*
 * Carries out the evaluator's arithmetic on cells of the value stack. The operators take their
 * operands off the stack, choose a rule by operand class and push one result. Two integers are
 * worked in 64 bits and return to an integer only if the result fits; other numbers are worked as
 * long double. A wrong class throws and leaves the operands popped, and EvaluateProgram then
 * restores the stack depth. Failed mathematics does not throw but pushes kNumericErrorValue.
 */
#include <cmath>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/eval_operators.h"
#include "expr/string_pool.h"
#include "expr/value_stack.h"

ExprValue FloatResult(long double x) {
  // NaN is caught as well as both infinities, so a negative overflow also yields the positive
  // substitute.
  if (!std::isfinite(x)) {
    g_eval.mathError = true;
    x = kNumericErrorValue;
  }
  return MakeFloat(x);
}

ExprValue IntegerOrFloat(int64_t x) {
  if (x >= INT32_MIN && x <= INT32_MAX) return MakeInteger(static_cast<int32_t>(x));
  return MakeFloat(static_cast<long double>(x));
}

namespace {

bool BothIntegers(const ExprValue& a, const ExprValue& b) { return a.type == TagInteger && b.type == TagInteger; }

ExprValue NumericSum(const ExprValue& left, const ExprValue& right, int sign) {
  const ExprValue a = FieldValue(left), b = FieldValue(right);
  // Widening comes before the sum, so 2147483647 + 1 arrives as 2147483648 and becomes a float
  // instead of overflowing.
  if (BothIntegers(a, b)) return IntegerOrFloat(int64_t{IntegerOf(a)} + sign * int64_t{IntegerOf(b)});
  return FloatResult(ToFloat(a) + sign * ToFloat(b));
}

// A date moved by whole days; the blank date stays blank, and so does a day moved out of the
// years 1 to 9999, which neither DTOS nor a date field can hold.
ExprValue DatePlus(JulianDay date, int64_t days) {
  if (date == kBlankDate) return MakeDate(kBlankDate);
  // 64 bits keep the sum exact for the range test, since the day count can lie at either 32-bit
  // limit.
  const int64_t moved = int64_t{date} + days;
  return MakeDate(moved < kFirstDayOfYear1 || moved > kLastDayOfYear9999 ? kBlankDate : static_cast<JulianDay>(moved));
}

void Numerics(const ExprValue& a, const ExprValue& b) {
  if (!IsNumericClass(a.type) || !IsNumericClass(b.type)) RaiseExprError(ExprWrongType);
}

}  // namespace

void AddOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  if (IsNumericClass(left.type)) {
    if (IsNumericClass(right.type)) return Push(NumericSum(left, right, 1));
    if (!IsDateClass(right.type)) RaiseExprError(ExprWrongType);
    // ToLong drops the fraction, so a date plus 1.9 moves by one day.
    return Push(DatePlus(ToDate(right), ToLong(left)));
  }
  if (IsDateClass(left.type)) {
    if (!IsNumericClass(right.type)) RaiseExprError(ExprBadOperands);
    return Push(DatePlus(ToDate(left), ToLong(right)));
  }
  if (!IsCharacterClass(left.type)) RaiseExprError(ExprBadOperands);
  if (!IsCharacterClass(right.type)) RaiseExprError(ExprWrongType);
  const TextView a = ToText(left), b = ToText(right);
  // The operands have left the stack, so no cell there keeps their pooled text alive. The views
  // stay usable because Run::Go compacts the pool only after this operator has pushed its result.
  char* text = NewPoolString(size_t{a.length} + b.length);
  std::memcpy(text, a.text, a.length);
  std::memcpy(text + a.length, b.text, b.length);
  Push(MakeString(static_cast<uint16_t>(a.length + b.length), text));
}

void SubtractOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  if (IsNumericClass(left.type)) {
    if (!IsNumericClass(right.type)) RaiseExprError(ExprWrongType);
    return Push(NumericSum(left, right, -1));
  }
  if (IsDateClass(left.type)) {
    // The count is widened before it is negated, because ToLong can return INT32_MIN, whose
    // negation does not fit 32 bits.
    if (IsNumericClass(right.type)) return Push(DatePlus(ToDate(left), -int64_t{ToLong(right)}));
    if (!IsDateClass(right.type)) RaiseExprError(ExprWrongType);
    const JulianDay a = ToDate(left), b = ToDate(right);
    // Two dates give the days between them, and 0 when either one is blank.
    return Push(IntegerOrFloat(a == kBlankDate || b == kBlankDate ? 0 : int64_t{a} - b));
  }
  if (!IsCharacterClass(left.type) || !IsCharacterClass(right.type)) RaiseExprError(ExprBadOperands);
  // The left string's trailing blanks move to the end of the result.
  const TextView a = ToText(left), b = ToText(right);
  // For "ab  " minus "cd", kept falls from 4 to 2, the text becomes "abcd", and the 4 - 2 = 2
  // blanks follow, which makes 6 characters in all.
  uint16_t kept = a.length;
  while (kept > 0 && a.text[kept - 1] == ' ') --kept;
  const size_t length = size_t{a.length} + b.length;
  char* text = NewPoolString(length);
  std::memcpy(text, a.text, kept);
  std::memcpy(text + kept, b.text, b.length);
  std::memset(text + kept + b.length, ' ', a.length - kept);
  Push(MakeString(static_cast<uint16_t>(length), text));
}

void MultiplyOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  Numerics(left, right);
  const ExprValue a = FieldValue(left), b = FieldValue(right);
  // The product of two 32-bit integers has a magnitude of at most 2^62, so it cannot overflow
  // here.
  if (BothIntegers(a, b)) return Push(IntegerOrFloat(int64_t{IntegerOf(a)} * IntegerOf(b)));
  Push(FloatResult(ToFloat(a) * ToFloat(b)));
}

void DivideOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  Numerics(left, right);
  const long double divisor = ToFloat(right);
  const long double dividend = ToFloat(left);
  // Integers are divided as floats too, so 7 / 2 gives 3.5. A zero divisor gets the substitute
  // directly and leaves g_eval.mathError unset.
  Push(divisor == 0 ? MakeFloat(kNumericErrorValue) : FloatResult(dividend / divisor));
}

void PowerOperator() {
  const ExprValue right = Pop();
  const ExprValue left = Pop();
  Numerics(left, right);
  const long double base = ToFloat(left), exponent = ToFloat(right);
  // These powers have no real or agreed value: -8 to the 0.5, or 0 to the 0. A whole exponent
  // passes, so -2 to the 3 gives -8. Zero to a negative power passes as well, and FloatResult
  // catches its infinity.
  if ((base < 0 && exponent != std::trunc(exponent)) || (base == 0 && exponent == 0)) {
    Warn(ExprMathDomain);
    return Push(MakeFloat(kNumericErrorValue));
  }
  Push(FloatResult(std::pow(base, exponent)));
}

void NegateOperator() {
  const ExprValue operand = Pop();
  if (!IsNumericClass(operand.type)) RaiseExprError(ExprWrongType);
  const ExprValue v = FieldValue(operand);
  // Negating -2147483648 gives 2147483648, which IntegerOrFloat turns into a float.
  if (v.type == TagInteger) return Push(IntegerOrFloat(-int64_t{IntegerOf(v)}));
  Push(MakeFloat(-FloatOf(v)));
}
