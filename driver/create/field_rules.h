// The fields of a new table: the engine's field descriptors (logical or physical types) checked
// against the limits of the table's level and turned into the physical fields the DBF header is
// written from.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "abi/result_codes.h"

struct CreateField {
  char name[11];        // upper case, NUL-terminated
  uint16_t nativeType;  // 0x201..0x20A
  uint8_t width;
  uint8_t decimals;
  uint16_t offset;  // in the record, after the delete flag
  uint8_t tagFlag;  // the production index has a tag of the field's name on it
};

struct CreateFieldRules {
  uint16_t level;       // 3, 4 or 5
  bool temporary;       // byte-string (X) fields are allowed
  uint32_t langDriver;  // upper-cases and compares the names (0: ASCII)
};

// Builds count fields into out (room for count). ErrTooManyFields for no fields or more than
// the level has (128, 255, 1024); ErrFieldTooWide for a bad or repeated name, a bad width or
// decimals, or a subtype on a field that is no BLOB; ErrUnknownPhysicalType for a type the level
// does not offer; ErrRecordTooLong when the widths pass the level's record (4000, 4000, 32767).
// *hasBlobs tells whether a memo, OLE or binary field needs a memo file; *failed is the
// 0-based number of the field a failure concerns.
Result BuildCreateFields(const FieldDesc* given, uint16_t count, const CreateFieldRules& rules, CreateField* out,
                         bool* hasBlobs, uint16_t* failed);
