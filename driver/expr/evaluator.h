// The evaluator: runs a compiled expression against the record of the evaluation context
// (eval_context.h) on the shared value stack and answers its result cell. Every instruction is
// checked against the program's bounds first: jumps go forward inside the code, constants lie
// inside the constant area, field slots inside the field-name table.
#pragma once
#include <cstdint>

#include "expr/code_form.h"
#include "expr/expr_error.h"

// The result cell (valid until the next push onto the value stack), or null with the error in
// *error when one ended the evaluation; the stack is then back at its depth before the call.
// The caller resets the string pool first.
const ExprValue* EvaluateProgram(const uint8_t* code, uint16_t codeLength, const uint8_t* constantsEnd,
                                 uint16_t constantsLength, ExprError* error);
const ExprValue* EvaluateExpression(const CompiledExpr* program, ExprError* error);
