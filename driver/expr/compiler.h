// The expression compiler: a recursive-descent parser over the token list that emits code as
// it parses, into a 750-byte work area (code from its start, constants from its end).
#pragma once
#include <cstdint>

#include "expr/code_form.h"
#include "expr/expr_error.h"
#include "expr/field_name_table.h"

// What a compilation works with: the language driver of the expression object being built
// and its field-name table (null: no field is known).
struct CompileEnv {
  uint32_t langDriver;
  const FieldNameTable* fields;
};

// Parentheses deeper than this fail with ExprNestedTooDeep.
constexpr int kMaxParenDepth = 64;

// 0 and the program in out (code ending in OpEnd, lengths set), or the ExprError that stopped
// the compilation, with *stopOffset (when given) the offset in text of the token it stopped at.
ExprError CompileExpression(const char* text, const CompileEnv& env, CompileBuffer* out,
                            uint16_t* stopOffset = nullptr);

// 1 when both texts compile and give the same program: equal code, and equal constants in the
// same places (strings by length and text), else 0.
int SameProgram(const char* text1, const char* text2, const CompileEnv& env);
