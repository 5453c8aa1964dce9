// PI and the angle functions: SIN, COS, TAN, ASIN, ACOS, ATAN, ATN2 (radians), DTOR and RTOD.
#include <cmath>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr long double kPi = 3.14159265358979323846L;
constexpr long double kNearZero = 1E-15L;  // sines and cosines nearer 0 than this are 0

void NearZeroIsZero(long double x) { PushFloat(x > -kNearZero && x < kNearZero ? 0 : x); }

void Inverse(long double (*f)(long double)) {
  const long double x = ToFloat(Pop());
  if (x < -1 || x > 1) {
    Warn(ExprMathDomain);
    return Push(MakeFloat(kNumericErrorValue));
  }
  PushFloat(f(x));
}

}  // namespace

void FnPi(int) { Push(MakeFloat(kPi)); }

void FnSin(int) { NearZeroIsZero(std::sin(ToFloat(Pop()))); }
void FnCos(int) { NearZeroIsZero(std::cos(ToFloat(Pop()))); }

// The remainders of x by pi and by pi / 2 find the whole multiples of pi (tangent 0) and the
// odd multiples of pi / 2 (no tangent).
void FnTan(int) {
  const long double x = ToFloat(Pop());
  if (std::fmod(x, kPi) == 0) return Push(MakeFloat(0));
  if (std::fmod(x, kPi / 2) == 0) return Push(MakeFloat(kNumericErrorValue));
  PushFloat(std::tan(x));
}

void FnAsin(int) {
  Inverse([](long double x) { return std::asin(x); });
}
void FnAcos(int) {
  Inverse([](long double x) { return std::acos(x); });
}
void FnAtan(int) { PushFloat(std::atan(ToFloat(Pop()))); }

void FnAtn2(int) {
  const long double x = ToFloat(Pop());
  const long double y = ToFloat(Pop());
  if (x == 0 && y == 0) {
    Warn(ExprArgRange);
    return Push(MakeFloat(kNumericErrorValue));
  }
  PushFloat(std::atan2(y, x));
}

void FnDtor(int) { PushFloat(ToFloat(Pop()) / 180 * kPi); }
void FnRtod(int) { PushFloat(ToFloat(Pop()) / kPi * 180); }
