// A key builder backed by a compiled expression: made from an expression text and a table's
// field descriptors, compiled and run once in probe mode to learn its key type and length, and
// afterwards evaluated per record for a key (slot 0) or a FOR answer (slot 1).
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "expr/expr_error.h"
#include "storage/index/key_builder.h"

// numbersAsBcd chooses 12-byte decimal keys for numbers. The text's ExprError is left in
// *error when it does not compile, fails its probe or cannot be a key (a memo value); the
// answer is then ErrNotSupported, or ErrNoMemory when memory ran out.
Result CreateExprKeyBuilder(const char* text, const FieldDesc* fields, uint16_t fieldCount, bool numbersAsBcd,
                            uint32_t langDriver, KeyBuilder** out, ExprError* error);

// The same as an expression-key service for index tags (storage/index/tag_key.h).
Result BuildExpressionKey(const char* text, const FieldDesc* fields, uint16_t fieldCount, bool numbersAsBcd,
                          uint32_t langDriver, KeyBuilder** out);
