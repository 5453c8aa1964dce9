#include "expr/function_table.h"

#include <array>

#include "expr/expr_error.h"
#include "expr/expr_value.h"
#include "expr/function_handlers.h"
#include "expr/keyword_table.h"
#include "expr/value_stack.h"

namespace {

[[noreturn]] void Unsupported(int) { RaiseExprError(ExprUnsupported); }

struct Binding {
  uint16_t number;
  FunctionHandler handler;
};

constexpr Binding kBindings[] = {
    {144, FnLower}, {145, FnLtrim}, {133, FnLeft}, {195, FnRight}, {219, FnSubstr}, {227, FnRtrim},
    {231, FnUpper}, {217, FnStr},   {70, FnDtos},  {68, FnDtoc},   {190, FnRecno},  {61, FnDeleted},
};

std::array<FunctionEntry, kFunctionCount> BuildTable() {
  std::array<FunctionEntry, kFunctionCount> table{};
  for (int i = 0; i < kFunctionCount; ++i) table[i] = FunctionEntry{FunctionArgCounts(i), Unsupported};
  for (const Binding& b : kBindings) table[b.number].handler = b.handler;
  return table;
}

const FunctionEntry& FunctionTableEntry(uint16_t number) {
  if (number >= kFunctionCount) RaiseExprError(ExprUnsupported);
  static const std::array<FunctionEntry, kFunctionCount> table = BuildTable();  // built on first use
  return table[number];
}

}  // namespace

void CallFunction(uint16_t number) {
  const FunctionEntry& entry = FunctionTableEntry(number);
  const int minArgs = entry.argCounts & 7, maxArgs = entry.argCounts >> 3 & 15;
  int count = minArgs;
  if (minArgs != maxArgs) {
    const ExprValue cell = Pop();
    if (cell.type != TagArgCount) RaiseExprError(ExprSyntax);
    count = ArgCountOf(cell);
    if (count < minArgs || count > maxArgs) RaiseExprError(ExprSyntax);
  }
  if (static_cast<size_t>(count) > StackDepth()) RaiseExprError(ExprStackUnderflow);
  entry.handler(count);
}
