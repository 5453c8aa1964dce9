// The expression engine's module-wide work areas: the evaluator's value stack and the first
// block of its string pool, created by driver start-up and released by shutdown, and the
// field-name table of the expression object used last.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/field_name_table.h"
#include "frame/result_codes.h"

constexpr size_t kValueStackBytes = 8192;
constexpr size_t kFirstPoolBlockBytes = 1024;

// One block of the string pool; its data follows the header.
struct StringPoolBlock {
  StringPoolBlock* next;
  uint32_t size;  // bytes of data
  uint32_t used;
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct ExprGlobals {
  uint8_t* valueStack = nullptr;  // kValueStackBytes, cells grow down from its end
  StringPoolBlock* stringPool = nullptr;  // the first block, then the blocks added on demand
  const FieldNameTable* currentFields = nullptr;
};

extern ExprGlobals g_expr;

// Allocates the value stack and the first string-pool block (the name is not used);
// ErrNoMemory when either cannot be had, with nothing left allocated.
Result ExprGlobalsCreate(const char* langDriverName);
// Frees the value stack and every string-pool block and forgets the current field table.
void ExprGlobalsRelease();
// A string-pool block of `size` data bytes, zero-filled; null when memory runs out.
StringPoolBlock* NewStringPoolBlock(uint32_t size);
