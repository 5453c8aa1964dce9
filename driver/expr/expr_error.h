// The expression engine's own result numbers. They stay inside the engine: its callers tell
// success from failure only. Warnings (ExprArgRange, ExprMathDomain) never end anything.
#pragma once
#include <cstdint>

using ExprError = uint16_t;

enum : ExprError {
  ExprOk = 0,
  ExprUnsupported = 1,
  ExprMemoInKey = 32,
  ExprBadOperand = 56,
  ExprTooFewArgs = 58,
  ExprTooManyArgs = 59,
  ExprMissingClose = 62,
  ExprSyntax = 63,
  ExprMissingComma = 67,
  ExprExtraText = 97,
  ExprTooComplex = 106,
  ExprOutOfMemory = 107,
  ExprStringPoolFull = 111,
  ExprStackOverflow = 146,
  ExprStackUnderflow = 147,
  ExprArgRange = 158,
  ExprNestedTooDeep = 161,
  ExprWrongType = 163,
  ExprMathDomain = 164,
  ExprUnknownField = 167,
  ExprStringTooLong = 181,
  ExprBadOperands = 188,
  ExprNameTableFull = 318,
};

// The non-local exit of an evaluation: thrown where an error is found, caught at the entry of
// the evaluation, which turns it into its result.
struct ExprFailure {
  ExprError code;
};
[[noreturn]] inline void RaiseExprError(ExprError code) { throw ExprFailure{code}; }
