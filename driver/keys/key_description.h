// The key type and key length of an expression, derived from the result of its probe run.
#pragma once
#include <cstdint>

#include "abi/index_keys.h"
#include "expr/expr_value.h"

// False for a result that cannot be a key (a memo field, or a cell without a class).
// numbersAsBcd chooses the 12-byte decimal key for numbers.
bool DescribeResult(const ExprValue& result, bool numbersAsBcd, uint16_t* keyType, uint16_t* keyLength);
