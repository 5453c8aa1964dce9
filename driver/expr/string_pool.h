// The string pool: storage for the string values one evaluation makes (copies of character
// fields, results of string functions). Each string lies behind a small header (its length and
// a mark) in a chain of blocks; the first block lives from start-up to shutdown, more are added
// on demand. Once a block had to be added, the evaluator compacts the pool at the next
// instruction boundary, where every live string is owned by a cell on the value stack: dead
// strings are squeezed out, the live ones move toward the start and their cells follow, and
// blocks left empty are freed. The pool is reset (all blocks but the first freed) before each
// key generation, expression comparison and when an expression object goes away.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr/expr_value.h"

constexpr size_t kMaxStringLength = 32766;
// The pool's whole size is bounded, so that a runaway expression fails instead of taking
// every byte of memory.
constexpr size_t kMaxStringPoolBytes = 8u << 20;

// Room for a string of `length` characters and its NUL (written). ExprStringTooLong above
// 32,766 characters, ExprStringPoolFull when no block can be added.
char* NewPoolString(size_t length);
// A pool copy of `length` bytes of text.
char* CopyToPool(const char* text, size_t length);
void ResetStringPool();

// True once a block was added since the last compaction or reset.
bool StringPoolWantsCompaction();
// Keeps exactly the pool strings that string cells among cells[0..count) point into, moves
// them toward the start of the pool and points those cells at their new places.
void CompactStringPool(ExprValue* cells, size_t count);
// Blocks in the pool's chain (the first included).
size_t StringPoolBlockCount();
