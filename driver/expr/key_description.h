// The key type and key length of an expression, derived from the result of its probe run.
#pragma once
#include <cstdint>

#include "expr/expr_value.h"

constexpr uint16_t kKeyCharacter = 0x201;
constexpr uint16_t kKeyNumericText = 0x202;
constexpr uint16_t kKeyLogical = 0x204;
constexpr uint16_t kKeyDate = 0x205;
constexpr uint16_t kKeyDouble = 0x210;
constexpr uint16_t kKeyBcd = 0x211;
constexpr uint16_t kBcdKeyLength = 12;

// False for a result that cannot be a key (a memo field, or a cell without a class).
// numbersAsBcd chooses the 12-byte decimal key for numbers.
bool DescribeResult(const ExprValue& result, bool numbersAsBcd, uint16_t* keyType, uint16_t* keyLength);
