/*
 * Turns a function number from an expression into a call of its handler. A table built once joins
 * each number's argument limits, from FunctionArgCounts, with a handler from the binding list. A
 * call looks up the entry, settles how many arguments were given, checks that the value stack
 * holds them and only then runs the handler, which works on that same stack.
 */
#include "expr/function_table.h"

#include <array>

#include "expr/expr_error.h"
#include "expr/expr_value.h"
#include "expr/function_handlers.h"
#include "expr/keyword_table.h"
#include "expr/value_stack.h"

namespace {

// Fills each entry before the bindings are applied, so a number without a binding raises an error
// instead of calling a null pointer.
[[noreturn]] void Unsupported(int) { RaiseExprError(ExprUnsupported); }

struct Binding {
  uint16_t number;
  FunctionHandler handler;
};

// The order of the rows doesn't matter, but each number is used unchecked as a table index and
// must stay below kFunctionCount; if a number appears twice, the later row wins.
constexpr Binding kBindings[] = {
    // Strings.
    {231, FnUpper},
    {144, FnLower},
    {180, FnProper},
    {145, FnLtrim},
    {227, FnRtrim},
    {133, FnLeft},
    {195, FnRight},
    {219, FnSubstr},
    {218, FnStuff},
    {193, FnReplicate},
    {211, FnSpace},
    {42, FnCenter},
    {22, FnAt},
    {185, FnRat},
    {136, FnLike},
    {134, FnLen},
    {17, FnAsc},
    {48, FnChr},
    {120, FnIsAlpha},
    {123, FnIsLower},
    {127, FnIsUpper},
    {13, FnAnsi},
    {167, FnOem},
    {210, FnSoundex},
    {64, FnDifference},
    {152, FnMemLines},
    {157, FnMLine},
    // Numbers.
    {0, FnAbs},
    {41, FnCeiling},
    {95, FnFloor},
    {119, FnInt},
    {198, FnRound},
    {158, FnMod},
    {208, FnSign},
    {216, FnSqrt},
    {75, FnExp},
    {141, FnLog},
    {142, FnLog10},
    {88, FnFixed},
    {93, FnFloat},
    {184, FnRandom},
    {175, FnPi},
    {209, FnSin},
    {53, FnCos},
    {223, FnTan},
    {19, FnAsin},
    {3, FnAcos},
    {23, FnAtan},
    {24, FnAtn2},
    {69, FnDtor},
    {200, FnRtod},
    {106, FnFv},
    {183, FnPv},
    {172, FnPayment},
    {30, FnBitAnd},
    {32, FnBitOr},
    {35, FnBitXor},
    {31, FnBitLShift},
    {33, FnBitRShift},
    {34, FnBitSet},
    {116, FnHtoi},
    {128, FnItoh},
    // Conversions.
    {217, FnStr},
    {233, FnVal},
    {135, FnLenNum},
    {54, FnCtod},
    {68, FnDtoc},
    {70, FnDtos},
    // Dates and times.
    {56, FnDate},
    {57, FnDay},
    {159, FnMonth},
    {240, FnYear},
    {67, FnDow},
    {225, FnTime},
    {202, FnSeconds},
    {71, FnElapsed},
    // The record and the environment; ALIAS (12) stays unsupported.
    {190, FnRecno},
    {61, FnDeleted},
    {78, FnFieldCount},
    {86, FnField},
    {191, FnRecSize},
    {59, FnDbf},
    {55, FnDatabase},
    {117, FnId},
    {169, FnOs},
    {236, FnVersion},
    // Choices and tests.
    {147, FnMax},
    {156, FnMin},
    {121, FnIsBlank},
    {72, FnEmpty},
};

std::array<FunctionEntry, kFunctionCount> BuildTable() {
  std::array<FunctionEntry, kFunctionCount> table{};
  for (int i = 0; i < kFunctionCount; ++i) table[i] = FunctionEntry{FunctionArgCounts(i), Unsupported};
  for (const Binding& b : kBindings) table[b.number].handler = b.handler;
  return table;
}

const FunctionEntry& FunctionTableEntry(uint16_t number) {
  // Must come before the lookup, since the array's operator[] does no bounds check.
  if (number >= kFunctionCount) RaiseExprError(ExprUnsupported);
  static const std::array<FunctionEntry, kFunctionCount> table = BuildTable();  // built on first use
  return table[number];
}

}  // namespace

void CallFunction(uint16_t number) {
  const FunctionEntry& entry = FunctionTableEntry(number);
  // A packed value of 25, for example, gives a minimum of 25 & 7 = 1 and a maximum of 25 >> 3 = 3.
  const int minArgs = entry.argCounts & 7, maxArgs = entry.argCounts >> 3 & 15;
  int count = minArgs;
  // Only a function with differing limits has a count cell on top; popping one for a fixed count
  // would take a real argument.
  if (minArgs != maxArgs) {
    const ExprValue cell = Pop();
    if (cell.type != TagArgCount) RaiseExprError(ExprSyntax);
    count = ArgCountOf(cell);
    if (count < minArgs || count > maxArgs) RaiseExprError(ExprSyntax);
  }
  // Checked after the count cell is gone, so the depth is compared with the arguments alone.
  if (static_cast<size_t>(count) > StackDepth()) RaiseExprError(ExprStackUnderflow);
  entry.handler(count);
}
