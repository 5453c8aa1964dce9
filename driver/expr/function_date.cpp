// The date functions: DATE (today, from the engine's clock), DAY, MONTH, YEAR and DOW.
#include "engine/binding.h"
#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr int kYearAt = 0, kYearDigits = 4, kMonthAt = 4, kDayAt = 6, kTwoDigits = 2;

// A date field's stored digits at a place of its YYYYMMDD text, read as they stand; 0 for a
// blank field, without a record and in probe mode. Another date is decoded: a blank one gives 0.
template <typename Part>
void DatePart(int at, int digits, Part part) {
  const ExprValue d = Pop();
  if (d.type == TagDateField) {
    const FieldRef ref = FieldRefOf(d);
    const char* t = g_eval.probe || ref.width < 8 ? nullptr : FieldText(ref, 8);
    int32_t value = 0;
    if (t && !IsBlankText(t, 8)) {
      for (int i = at; i < at + digits; ++i) value = value * 10 + (static_cast<unsigned char>(t[i]) - '0');
    }
    return Push(MakeInteger(value));
  }
  const JulianDay date = ToDate(d);
  Push(MakeInteger(date == kBlankDate ? 0 : part(DecodeDate(date))));
}

}  // namespace

void FnDate(int) {
  EngineDate today{};
  if (EngineGetDate(&today) != 0) return Push(MakeDate(kBlankDate));
  Push(MakeDate(EncodeDate(today.year, today.month, today.day, false)));
}

void FnDay(int) {
  DatePart(kDayAt, kTwoDigits, [](CalendarDate c) { return c.day; });
}
void FnMonth(int) {
  DatePart(kMonthAt, kTwoDigits, [](CalendarDate c) { return c.month; });
}
void FnYear(int) {
  DatePart(kYearAt, kYearDigits, [](CalendarDate c) { return c.year; });
}

// 1 for Sunday to 7 for Saturday.
void FnDow(int) {
  const JulianDay date = ToDate(Pop());
  if (date == kBlankDate) return Push(MakeInteger(0));
  const int32_t weekday = static_cast<int32_t>(((int64_t{date} + 1) % 7 + 7) % 7);
  Push(MakeInteger(weekday + 1));
}
