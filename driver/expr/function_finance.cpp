// FV, PV and PAYMENT: a series of payments at a rate per period. Rates and period counts
// are taken by their magnitude; a result the extended float cannot hold is NumericErrorValue.
#include <algorithm>
#include <cmath>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

struct Series {
  long double amount;  // the payment, or the principal
  long double rate;    // |rate|
  long double periods;
};

Series PopSeries() {
  Series s;
  s.periods = ToFloat(Pop());
  s.rate = std::fabs(ToFloat(Pop()));
  s.amount = ToFloat(Pop());
  return s;
}

// The whole periods FV and PV count: |periods| rounded half up.
long double WholePeriods(long double periods) { return std::floor(std::fabs(periods) + 0.5L); }

}  // namespace

void FnFv(int) {
  const Series s = PopSeries();
  if (s.rate == 0 || s.rate == kNumericErrorValue || s.amount == kNumericErrorValue) {
    return Push(MakeFloat(kNumericErrorValue));
  }
  PushFloat(s.amount * (std::pow(1 + s.rate, WholePeriods(s.periods)) - 1) / s.rate);
}

void FnPv(int) {
  const Series s = PopSeries();
  if (s.rate == 0) return Push(MakeFloat(0));
  PushFloat(s.amount * (1 - 1 / std::pow(1 + s.rate, WholePeriods(s.periods))) / s.rate);
}

// The periods are rounded up to a whole 16-bit count.
void FnPayment(int) {
  const Series s = PopSeries();
  const long double n = std::clamp<long double>(std::ceil(s.periods), INT16_MIN, INT16_MAX);
  if (n == 0 || s.rate == 0 || s.rate == kNumericErrorValue || s.amount == kNumericErrorValue) {
    return Push(MakeFloat(kNumericErrorValue));
  }
  const long double k = std::pow(1 + s.rate, std::fabs(n));
  PushFloat(s.rate * s.amount * k / (k - 1));
}
