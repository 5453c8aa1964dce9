// The per-field routines a table's file object keeps: a get/put converter pair moves one
// value between a record image and the engine's value form, a comparison orders two field
// images. The calling forms and the type codes are the engine's (abi/field_types.h).
#pragma once
#include <cstdint>

#include "abi/field_types.h"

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
