// The expression lexer: one pass over a NUL-terminated text into at most kMaxExprTokens tokens.
// It never fails; anomalies become token kinds of their own (TokArStr, TokArText, TokDotId)
// that the parser rejects. Letters and upper case follow the language driver `ld`.
#pragma once
#include <cstdint>

#include "expr/expr_token.h"

// Fills tokens (room for kMaxExprTokens) and returns the number written; the last one is
// always TokEol, which a text of more than 249 tokens gets in place of its 250th.
int TokenizeExpression(const char* text, uint32_t ld, ExprToken* tokens);
