#include <algorithm>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/eval_convert.h"
#include "expr/function_handlers.h"
#include "expr/number_digits.h"
#include "expr/number_format.h"
#include "expr/value_stack.h"

namespace {

constexpr int kDefaultStrWidth = 10;
constexpr int kMaxStrWidth = 20;
constexpr int kMaxStrDecimals = 30;  // more places than any width of STR can show

// The digits STR formats: a numeric field from its own text, an integer from its decimal text,
// a float from its digits to 19 places.
void DigitsOf(const ExprValue& cell, NumberDigits* out) {
  if (!IsNumericClass(cell.type)) RaiseExprError(ExprWrongType);
  if (cell.type == TagNumericField || cell.type == TagFloatField) {
    const FieldRef ref = FieldRefOf(cell);
    const char* text = g_eval.probe ? nullptr : FieldText(ref, ref.width);
    if (text) return DigitsFromFieldText(text, ref.width, out);
  }
  const ExprValue v = FieldValue(cell);
  if (v.type == TagInteger) return DigitsFromInteger(IntegerOf(v), out);
  DigitsFromFloat(FloatOf(v), kFormatDecimals, out);
}

// The display form of the blank date: blanks with the two separators.
void PushBlankDisplayDate() {
  const char blank[8] = {' ', ' ', kDateSeparator, ' ', ' ', kDateSeparator, ' ', ' '};
  Push(PoolString(blank, sizeof blank));
}

}  // namespace

void FnStr(int argCount) {
  ExprValue fill = MakeString(0, "");
  int width = kDefaultStrWidth, decimals = 0;
  if (argCount == 4) fill = Pop();
  if (argCount >= 3) decimals = std::clamp<int>(ToShort(Pop()), 0, kMaxStrDecimals);
  if (argCount >= 2) width = ToShort(Pop());
  const ExprValue number = Pop();
  NumberDigits digits;
  DigitsOf(number, &digits);
  const TextView fillText = argCount == 4 ? ToText(fill) : TextView{"", 0};
  if (width <= 0 || width > kMaxStrWidth) {
    Warn(ExprMathDomain);
    return Push(PoolString("", 0));
  }
  FormattedNumber formatted;
  FormatNumber(digits, width, decimals, &formatted);
  if (fillText.length > 0) {
    for (uint16_t i = 0; i < formatted.length && formatted.text[i] == ' '; ++i) formatted.text[i] = fillText.text[0];
  }
  Push(PoolString(formatted.text, formatted.length));
}

void FnDtos(int) {
  const JulianDay date = ToDate(Pop());
  char text[8];
  if (date == kBlankDate || date < kFirstDayOfYear1) {
    std::memset(text, ' ', sizeof text);
  } else {
    DateToStoredText(date, text);
  }
  Push(PoolString(text, sizeof text));
}

void FnDtoc(int) {
  const ExprValue d = Pop();
  if (d.type == TagDateField) {
    // The field's YYYYMMDD text is rearranged as it stands.
    const FieldRef ref = FieldRefOf(d);
    const char* t = g_eval.probe || ref.width < 8 ? nullptr : FieldText(ref, ref.width);
    bool blank = true;
    for (int i = 0; t && i < 8; ++i) blank = blank && t[i] == ' ';
    if (!t || blank) return PushBlankDisplayDate();
    const char text[8] = {t[4], t[5], kDateSeparator, t[6], t[7], kDateSeparator, t[2], t[3]};
    return Push(PoolString(text, sizeof text));
  }
  char text[11];
  const size_t length = DateToDisplayText(ToDate(d), text);
  Push(PoolString(text, length));
}
