/*
 * Reads typed values out of cells, resolving field references against the record in g_eval.
 * FieldValue is the central step: the numeric, date and logical conversions go through it. ToText
 * instead reads character fields in place, which saves a pool copy. The caller must set up g_eval
 * first, because its record, noRecord and probe settings decide whether stored, blank or probe
 * values come back.
 */
#include "expr/eval_convert.h"

#include <cmath>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/number_digits.h"
#include "expr/string_pool.h"
#include "lgx01.h"

namespace {

constexpr int kMaxIntegerFieldWidth = 8;  // wider numeric fields, or any decimals, read as floats
constexpr int32_t kProbeNumber = 10;

ExprValue NumericFieldValue(const FieldRef& ref) {
  // The type depends on the field's definition alone, so stored, blank and probe values of one
  // field agree in type. Eight characters hold at most 99999999, which fits 32 bits.
  const bool asFloat = ref.width > kMaxIntegerFieldWidth || ref.decimals != 0;
  if (g_eval.probe) return asFloat ? MakeFloat(kProbeNumber) : MakeInteger(kProbeNumber);
  const char* text = FieldText(ref, ref.width);
  if (!text) return asFloat ? MakeFloat(0) : MakeInteger(0);
  return asFloat ? MakeFloat(TextToFloat(text, ref.width)) : MakeInteger(TextToLong(text, ref.width));
}

ExprValue BlankString(uint16_t width) {
  char* text = NewPoolString(width);
  std::memset(text, ' ', width);
  return MakeString(width, text);
}

}  // namespace

EvalContext g_eval;

const char* FieldText(const FieldRef& ref, uint16_t bytes) {
  // This test comes before the bounds check, so without a record even a reference beyond
  // recordLength reads as blank instead of raising an error.
  if (g_eval.noRecord || !g_eval.record) return nullptr;
  if (size_t{ref.offset} + bytes > g_eval.recordLength) RaiseExprError(ExprUnknownField);
  return reinterpret_cast<const char*>(g_eval.record) + ref.offset;
}

ExprValue PoolString(const char* text, size_t length) {
  return MakeString(static_cast<uint16_t>(length), CopyToPool(text, length));
}

ExprValue FieldValue(const ExprValue& cell) {
  if (!IsFieldRefTag(cell.type)) return cell;
  const FieldRef ref = FieldRefOf(cell);
  switch (cell.type) {
    case TagNumericField:
    case TagFloatField: return NumericFieldValue(ref);
    case TagLogicalField: {
      const char* text = g_eval.probe ? nullptr : FieldText(ref, 1);
      if (!text) return MakeLogical(false);
      // Upper-casing lets a stored t or y count as true; other characters read as false.
      const unsigned upper = lgx01::ToUpper(g_eval.langDriver, static_cast<unsigned char>(text[0]));
      return MakeLogical(upper == 'T' || upper == 'Y');
    }
    case TagDateField: {
      // A field narrower than 8 cannot hold a full stored date and reads as blank.
      const char* text = g_eval.probe || ref.width < 8 ? nullptr : FieldText(ref, 8);
      return MakeDate(text ? DateFromStoredText(text) : kBlankDate);
    }
    case TagCharField: {
      // Probe mode does not change character fields: they still come from the record when there is
      // one.
      const char* text = FieldText(ref, ref.width);
      return text ? PoolString(text, ref.width) : BlankString(ref.width);
    }
    default:
      if (g_eval.probe) RaiseExprError(ExprMemoInKey);
      return cell;
  }
}

int32_t ToLong(const ExprValue& cell) {
  const ExprValue v = FieldValue(cell);
  if (v.type == TagInteger) return IntegerOf(v);
  if (v.type != TagFloat) RaiseExprError(ExprWrongType);
  const long double x = std::trunc(FloatOf(v));
  // NaN and out-of-range values must be handled before the cast, which is undefined for them. So
  // 1E10 gives 2147483647, while -3.9 has already been truncated to -3.
  if (std::isnan(x)) return 0;
  if (x >= INT32_MAX) return INT32_MAX;
  if (x <= INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(x);
}

int16_t ToShort(const ExprValue& cell) {
  const int32_t x = ToLong(cell);
  // ToLong has already limited the value to 32 bits, so 70000 becomes 32767 here without wrapping.
  return static_cast<int16_t>(x > INT16_MAX ? INT16_MAX : x < INT16_MIN ? INT16_MIN : x);
}

long double ToFloat(const ExprValue& cell) {
  const ExprValue v = FieldValue(cell);
  if (v.type == TagInteger) return IntegerOf(v);
  if (v.type != TagFloat) RaiseExprError(ExprWrongType);
  return FloatOf(v);
}

JulianDay ToDate(const ExprValue& cell) {
  // The class is checked on the cell itself, before any field is read.
  if (!IsDateClass(cell.type)) RaiseExprError(ExprWrongType);
  return DateOf(FieldValue(cell));
}

bool ToLogical(const ExprValue& cell) {
  if (!IsLogicalClass(cell.type)) RaiseExprError(ExprWrongType);
  return LogicalOf(FieldValue(cell));
}

TextView ToText(const ExprValue& cell) {
  switch (cell.type) {
    case TagString: return TextView{StringTextOf(cell), StringLengthOf(cell)};
    case TagCharField: {
      const FieldRef ref = FieldRefOf(cell);
      // This view points into the record buffer, so it holds only while that record stays in
      // place.
      if (const char* text = FieldText(ref, ref.width)) return TextView{text, ref.width};
      // The cell is local, but its text lies in the pool and outlives it.
      const ExprValue blank = BlankString(ref.width);
      return TextView{StringTextOf(blank), ref.width};
    }
    case TagMemoField:
      if (g_eval.probe) RaiseExprError(ExprMemoInKey);
      return TextView{"", 0};
    default: RaiseExprError(ExprWrongType);
  }
}
