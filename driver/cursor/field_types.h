// The calling forms of the per-field routines: a get/put converter pair moves one value between
// a record image and the engine's value form, a comparison orders two field images. The
// logical value layout of the lock field is here too; the type codes are the capability ones.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/capability_records.h"
#include "abi/result_codes.h"

// Translation modes of a cursor.
constexpr uint16_t kModePhysical = 0;
constexpr uint16_t kModeLogical = 2;

// get(field bytes, destination or null, units 1, units 2) -> 0, ErrFieldBlank or an error.
using FieldGetProc = Result (*)(const uint8_t* field, void* value, uint16_t units1, uint16_t units2);
// put(source or null, field bytes, units 1, units 2); a null source stores the blank form.
using FieldPutProc = Result (*)(const void* value, uint8_t* field, uint16_t units1, uint16_t units2);
// compare(unused, unused, first image, second image, length) -> -1, 0 or 1.
using FieldCompareProc = int16_t (*)(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

struct FieldConverter {
  FieldGetProc get;
  FieldPutProc put;
};

// A field's routines for both translation modes and its key comparison (null: none, or the
// engine's default), as the table's file object keeps them per field.
struct FieldFunctions {
  FieldConverter physical;  // translation mode 0: the raw bytes
  FieldConverter logical;   // translation mode 2: the engine's value types
  FieldCompareProc compare;
};

// Logical value of a lock-information field (23 bytes).
#pragma pack(push, 1)
struct LockInfoValue {
  uint16_t changeCount;
  uint32_t time;
  int32_t date;
  char userName[13];
};
#pragma pack(pop)
static_assert(sizeof(LockInfoValue) == 23);
static_assert(offsetof(LockInfoValue, userName) == 10);
