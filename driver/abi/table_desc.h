// The engine's description of a table to create (dispatch slots 7 and 15) and the names of the
// creation options that come with it. The options travel as the configuration entries of
// start-up do: a count, a 52-byte field descriptor per option (its name, and the offset and
// length of its text in the value record) and the value record.
#pragma once
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/field_desc.h"
#include "abi/index_keys.h"

struct TableDesc {
  // The table's name, NUL-terminated; a temporary table's full path on return (empty: a name
  // derived from "TEMP000").
  char name[kMaxPath + 1];
  uint16_t fieldCount;
  const FieldDesc* fields;  // logical or physical types; width in units1, decimals in units2
  uint16_t indexCount;
  // indexCount index descriptions of kIndexDescSize bytes each; a temporary table's final index
  // file names are written back into them.
  uint8_t* indexes;
  uint16_t protectionCount;
  const void* protection;
};

// Option names, compared without regard to letter case.
constexpr char kCreateOptionLevel[] = "LEVEL";
constexpr char kCreateOptionMdxBlockSize[] = "MDX BLOCK SIZE";
constexpr char kCreateOptionMemoBlockSize[] = "MEMO FILE BLOCK SIZE";
constexpr char kCreateOptionLangDriver[] = "LANGDRIVER";
