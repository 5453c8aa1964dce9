// The numeric functions: ABS, CEILING, FLOOR, INT, ROUND, MOD, SIGN, SQRT, EXP, LOG, LOG10,
// FIXED, FLOAT and RANDOM. Results are floats unless a function keeps an integer's type.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/binding.h"
#include "expr/eval_context.h"
#include "expr/expr_globals.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "expr/number_digits.h"

namespace {

constexpr long double kRoundBias = 1E-16L;      // lets a 5 in the last place round away from 0
constexpr int kPlacesBeyondEveryValue = -4933;  // ROUND to fewer places gives 0 for every value
constexpr int32_t kRandomModulus = 2796203;
constexpr int32_t kRandomMultiplier = 125;

// The value of a digit string.
long double ValueOfDigits(const NumberDigits& d) {
  if (d.length == 0) return 0;
  char text[kMaxNumberDigits + 32];
  std::snprintf(text, sizeof text, "%s0.%se%d", d.negative ? "-" : "", d.digits, static_cast<int>(d.point));
  return std::strtold(text, nullptr);
}

// An integer stays as it is; a float becomes a whole float through `whole`.
template <typename Whole>
void WholeNumber(Whole whole) {
  const ExprValue v = NumericValue(Pop());
  Push(v.type == TagInteger ? v : FloatResult(whole(FloatOf(v))));
}

void Logarithm(long double (*log)(long double)) {
  const long double n = ToFloat(Pop());
  if (n <= 0) {
    Warn(ExprMathDomain);
    return Push(MakeFloat(0));
  }
  PushFloat(log(n));
}

// The time of day in hundredths of a second.
int64_t HundredthsOfTheDay() {
  uint16_t hours = 0, minutes = 0, milliseconds = 0;  // milliseconds within the minute
  EngineGetTime(&hours, &minutes, &milliseconds);
  return int64_t{hours} * 360000 + int64_t{minutes} * 6000 + milliseconds / 10;
}

}  // namespace

void FnAbs(int) {
  const ExprValue v = NumericValue(Pop());
  if (v.type == TagInteger) return Push(IntegerOrFloat(std::abs(int64_t{IntegerOf(v)})));
  Push(MakeFloat(std::fabs(FloatOf(v))));
}

void FnCeiling(int) {
  WholeNumber([](long double x) { return std::ceil(x); });
}
void FnFloor(int) {
  WholeNumber([](long double x) { return std::floor(x); });
}

// A float truncated toward zero is an integer when it fits 32 bits.
void FnInt(int) {
  const ExprValue v = NumericValue(Pop());
  if (v.type == TagInteger) return Push(v);
  const long double whole = std::trunc(FloatOf(v));
  Push(whole >= INT32_MIN && whole <= INT32_MAX ? MakeInteger(static_cast<int32_t>(whole)) : FloatResult(whole));
}

// n is biased by 1E-16, rounded to `places` digits after the point (before it, when places is
// negative, by scaling with 10) and read back from its digits, so that no width or layout of
// a text can cut the value.
void FnRound(int) {
  const int places = std::max<int>(ToShort(Pop()), kPlacesBeyondEveryValue);
  long double n = ToFloat(Pop());
  if (n == 0) return Push(MakeFloat(0));
  for (int i = places; i < 0; ++i) n /= 10;
  NumberDigits digits;
  DigitsFromFloat(n + kRoundBias, std::max(places, 0), &digits);
  long double rounded = ValueOfDigits(digits);
  for (int i = places; i < 0; ++i) rounded *= 10;
  PushFloat(rounded);
}

// a - b * floor(a / b): the result has the sign of b.
void FnMod(int) {
  const long double b = ToFloat(Pop());
  const long double a = ToFloat(Pop());
  if (b == 0) return Push(MakeFloat(kNumericErrorValue));
  PushFloat(a - b * std::floor(a / b));
}

void FnSign(int) {
  const long double n = ToFloat(Pop());
  Push(MakeInteger(n < 0 ? -1 : n > 0 ? 1 : 0));
}

void FnSqrt(int) {
  const long double n = ToFloat(Pop());
  if (n < 0) {
    Warn(ExprArgRange);
    return Push(MakeFloat(kNumericErrorValue));
  }
  PushFloat(std::sqrt(n));
}

void FnExp(int) { PushFloat(std::exp(ToFloat(Pop()))); }
void FnLog(int) {
  Logarithm([](long double x) { return std::log(x); });
}
void FnLog10(int) {
  Logarithm([](long double x) { return std::log10(x); });
}

// The argument itself, a field reference included, once it is known to be a number.
void FnFixed(int) {
  if (!IsNumericClass(Top()->type)) RaiseExprError(ExprWrongType);
}

void FnFloat(int) { Push(MakeFloat(ToFloat(Pop()))); }

// state = state * 125 mod 2796203, answered as state / 2796203. A positive seed restarts the
// generator from seed * 125 mod 2796203, a negative one from the time of day; the products are
// taken in 64 bits, so that every seed keeps the state in 0 .. 2796202.
void FnRandom(int argCount) {
  if (argCount == 1) {
    const int32_t seed = ToLong(Pop());
    if (seed > 0) g_expr.randomState = static_cast<int32_t>(int64_t{seed} * kRandomMultiplier % kRandomModulus);
    if (seed < 0) g_expr.randomState = static_cast<int32_t>(HundredthsOfTheDay() % kRandomModulus);
  }
  g_expr.randomState = static_cast<int32_t>(int64_t{g_expr.randomState} * kRandomMultiplier % kRandomModulus);
  Push(MakeFloat(g_expr.randomState / static_cast<long double>(kRandomModulus)));
}
