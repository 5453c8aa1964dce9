// The relational, containment and arithmetic operators of the evaluator. Each pops its
// operands from the value stack (the right one on top) and pushes its result.
#pragma once
#include <cstdint>

#include "expr/eval_convert.h"
#include "expr/expr_value.h"

// -1, 0 or 1 for left against right, by the class of the left operand: numbers by their decimal
// digits to 16 places, strings by the language driver's collation (exact or not), dates and
// logicals by value. Field references are read first.
int CompareValues(const ExprValue& left, const ExprValue& right, bool exact);

// The 1-based position of the n-th occurrence of pattern in target (overlapping matches
// count), 0 when there is none; an empty pattern, or one longer than the target, is not found.
int SearchText(TextView pattern, TextView target, int occurrence);

// A float result; one that left the range of the extended float is a math error and gives
// NumericErrorValue.
ExprValue FloatResult(long double x);
// An integer when x fits 32 bits, else the float of x.
ExprValue IntegerOrFloat(int64_t x);

void RelationalOperator(uint16_t opcode);  // OpGreater .. OpEqual except OpContains
void ContainsOperator();
void AddOperator();
void SubtractOperator();
void MultiplyOperator();
void DivideOperator();
void PowerOperator();
void NegateOperator();
