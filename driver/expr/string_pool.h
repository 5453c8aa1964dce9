// The string pool: storage for the string values one evaluation makes (copies of character
// fields, results of string functions). Strings never move while they live; the pool grows by
// blocks on demand and is reset, all blocks but the first freed, before each key generation,
// expression comparison and when an expression object goes away.
#pragma once
#include <cstddef>
#include <cstdint>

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
