// The expression engine's module-wide work areas: the evaluator's value stack and its string
// pool (a chain of blocks, the first one kept from start to shutdown), the field-name table
// of the expression object used last, and the state of RANDOM's generator. Memory comes from
// the engine, zero-filled.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/expr_error.h"
#include "expr/field_name_table.h"

constexpr size_t kValueStackBytes = 8192;
constexpr uint32_t kFirstPoolBlockBytes = 1024;
constexpr int32_t kRandomStartState = 100001;  // RANDOM's generator after start-up

// One block of the string pool; its data follows the header.
struct StringPoolBlock {
  StringPoolBlock* next;
  uint32_t size;  // bytes of data
  uint32_t used;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct ExprGlobals {
  uint8_t* valueStack = nullptr;          // kValueStackBytes, cells grow down from its end
  StringPoolBlock* stringPool = nullptr;  // the first block, then the blocks added on demand
  const FieldNameTable* currentFields = nullptr;
  int32_t randomState = kRandomStartState;
};

extern ExprGlobals g_expr;

// Called once by driver start-up (the language-driver name is not used): allocates the value
// stack and the first string-pool block and restarts RANDOM's generator. ExprOutOfMemory,
// with nothing left allocated, when either cannot be had.
ExprError StartExpressionEngine(const char* langDriverName);
// Called by driver shutdown: frees the value stack and every string-pool block and forgets
// the current field-name table.
void StopExpressionEngine();
// A string-pool block of `size` data bytes, zero-filled; null when memory runs out.
StringPoolBlock* NewStringPoolBlock(uint32_t size);
void FreeStringPoolBlock(StringPoolBlock* block);
