// The field-name table of an expression object: one slot per field of the table (the lock
// field left out), numbered in field order, each with its upper-cased name and the reference
// cell that OpField pushes; names are found through a hash of 107 chains.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_desc.h"
#include "expr/expr_error.h"
#include "expr/expr_value.h"

constexpr int kFieldHashBuckets = 107;
constexpr size_t kMaxFieldNameLookup = 32;  // names are found by at most this many characters
constexpr uint16_t kNoSlot = 0xFFFF;

struct FieldSlot {
  char name[kMaxFieldNameLookup + 1];
  ExprValue ref;
  uint16_t next;  // next slot of the chain, kNoSlot at the end
};

struct FieldNameTable {
  FieldSlot* slots;  // the caller's storage, `capacity` slots
  uint16_t capacity;
  uint16_t count;
  uint16_t buckets[kFieldHashBuckets];
};

// The reference cell of a field from its descriptor: the tag by physical type, the width
// fixed for date (8), memo, OLE and binary (10) and logical (3) fields.
ExprValue FieldReferenceCell(const FieldDesc& desc, uint16_t slot, uint16_t fieldNumber);

void FieldNameTableInit(FieldNameTable* table, FieldSlot* slots, uint16_t capacity);
// Enters every field but the lock field; ExprNameTableFull when the slots run out.
ExprError FieldNameTableFill(FieldNameTable* table, const FieldDesc* fields, uint16_t count, uint32_t ld);
// The slot of a name (its first 32 characters, upper-cased by the language driver), or -1.
int FieldNameTableFind(const FieldNameTable* table, const char* name, size_t length, uint32_t ld);
