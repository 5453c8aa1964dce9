// The key builder of a tag whose key is one field of the table: the 12-byte decimal key of a
// numeric field's text, the double of its text (NDX), the Julian day of a date field as a
// double (1E+100 when blank or invalid), or the field's bytes blank-padded to the key length.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "storage/index/key_builder.h"

// keyType is the tag's (0x211, 0x210 or 0x201); the field's physical type and the key type
// together choose the form. ErrNoMemory when the builder cannot be allocated.
Result CreateFieldKeyBuilder(const FieldDesc& field, uint16_t keyType, uint16_t keyLength, KeyBuilder** out);
