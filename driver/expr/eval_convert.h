// The conversions the evaluator's operators and the functions apply to a cell: field
// references read from the record of the evaluation context (blank without a record, the
// probe values in probe mode), and values of the accepted classes; any other class raises
// ExprWrongType.
#pragma once
#include <cstdint>

#include "expr/expr_value.h"
#include "expr/julian_date.h"

// A string value: its text (NUL-terminated only when it lies in the pool) and length.
struct TextView {
  const char* text;
  uint16_t length;
};

// NumericErrorValue: what failed arithmetic gives instead of stopping the evaluation.
constexpr long double kNumericErrorValue = 1.67E+308L;

// The value of a field reference (tags 27-31); other cells as they are. A memo field stays a
// reference, and in probe mode raises ExprMemoInKey.
ExprValue FieldValue(const ExprValue& cell);
// The first `bytes` of a field's text in the current record, or null without a record;
// ExprUnknownField when the record does not hold them. A logical field's reference is 3 wide
// but only its first byte is read.
const char* FieldText(const FieldRef& ref, uint16_t bytes);

int32_t ToLong(const ExprValue& cell);   // floats truncated toward zero, held to 32 bits
int16_t ToShort(const ExprValue& cell);  // held to 16 bits
long double ToFloat(const ExprValue& cell);
JulianDay ToDate(const ExprValue& cell);
bool ToLogical(const ExprValue& cell);
// Strings, character fields (their full width) and memo fields (empty; ExprMemoInKey in probe
// mode).
TextView ToText(const ExprValue& cell);

// A string cell of a pool copy of the text.
ExprValue PoolString(const char* text, size_t length);
