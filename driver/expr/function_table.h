// The function library's dispatch: one entry per function number (0-242) with its argument
// counts and handler. A handler pops its arguments (the last one on top; for a function with
// a variable count the dispatcher has popped the count cell and hands the count over) and
// pushes one result. Numbers without a function, and ALIAS, raise ExprUnsupported.
#pragma once
#include <cstdint>

using FunctionHandler = void (*)(int argCount);

struct FunctionEntry {
  uint8_t argCounts;  // bits 0-2 the minimum, bits 3-6 the maximum
  FunctionHandler handler;
};

void CallFunction(uint16_t number);
