// The conversions between numbers, dates and their texts: STR, VAL, LENNUM, CTOD, DTOC, DTOS.
#include <algorithm>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"
#include "expr/number_digits.h"
#include "expr/number_format.h"

namespace {

constexpr int kDefaultStrWidth = 10;
constexpr int kMaxStrWidth = 20;
constexpr int kMaxStrDecimals = 30;  // more places than any width of STR can show
constexpr int kDefaultDecimals = 2;  // the environment's fixed number of decimals
constexpr size_t kMaxValText = 100;  // a longer number text reads as 0
constexpr size_t kMaxValIntegerText = 9;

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
  PushText(blank, sizeof blank);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
    return PushText("", 0);
  }
  FormattedNumber formatted;
  FormatNumber(digits, width, decimals, &formatted);
  if (fillText.length > 0) {
    for (uint16_t i = 0; i < formatted.length && formatted.text[i] == ' '; ++i) formatted.text[i] = fillText.text[0];
  }
  PushText(formatted.text, formatted.length);
}

// Leading blanks are skipped and trailing characters other than digits dropped; what is left
// reads as an integer when it is short and has no point or exponent, else as a float.
void FnVal(int) {
  const TextView s = ToText(Pop());
  size_t from = 0, to = s.length;
  while (from < to && s.text[from] == ' ') ++from;
  while (to > from && !IsDigit(s.text[to - 1])) --to;
  const char* text = s.text + from;
  const size_t length = to - from;
  if (length > kMaxValText) return Push(MakeFloat(0));
  const bool asFloat = length > kMaxValIntegerText || std::memchr(text, '.', length) ||
                       std::memchr(text, 'e', length) || std::memchr(text, 'E', length);
  Push(asFloat ? MakeFloat(TextToFloat(text, length)) : MakeInteger(TextToLong(text, length)));
}

// A numeric field's width, 10 for an integer, and for a float the length of its STR text with
// the default width and decimals.
void FnLenNum(int) {
  const ExprValue n = Pop();
  if (n.type == TagNumericField || n.type == TagFloatField) return Push(MakeInteger(FieldRefOf(n).width));
  const ExprValue v = NumericValue(n);
  if (v.type == TagInteger) return Push(MakeInteger(kDefaultStrWidth));
  NumberDigits digits;
  DigitsFromFloat(FloatOf(v), kFormatDecimals, &digits);
  FormattedNumber formatted;
  FormatNumber(digits, 0, kDefaultDecimals, &formatted);
  Push(MakeInteger(formatted.length));
}

void FnCtod(int) {
  const TextView s = ToText(Pop());
  Push(MakeDate(DateFromText(s.text, s.length)));
}

void FnDtos(int) {
  const JulianDay date = ToDate(Pop());
  char text[8];
  if (date == kBlankDate || date < kFirstDayOfYear1) {
    std::memset(text, ' ', sizeof text);
  } else {
    DateToStoredText(date, text);
  }
  PushText(text, sizeof text);
}

void FnDtoc(int) {
  const ExprValue d = Pop();
  if (d.type == TagDateField) {
    // The field's YYYYMMDD text is rearranged as it stands.
    const FieldRef ref = FieldRefOf(d);
    const char* t = g_eval.probe || ref.width < 8 ? nullptr : FieldText(ref, ref.width);
    if (!t || IsBlankText(t, 8)) return PushBlankDisplayDate();
    const char text[8] = {t[4], t[5], kDateSeparator, t[6], t[7], kDateSeparator, t[2], t[3]};
    return PushText(text, sizeof text);
  }
  char text[11];
  const size_t length = DateToDisplayText(ToDate(d), text);
  PushText(text, length);
}
