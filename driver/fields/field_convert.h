// The per-type converters between a field's bytes in a record image and the engine's value
// form, and their selection from a physical field descriptor. Every converter works in place,
// without allocation; units 1 is the field's width, units 2 its decimal count.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "fields/field_types.h"

// Text: width bytes <-> a NUL-terminated string of width + 1 bytes, trailing blanks dropped.
Result CharGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result CharPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// Right-aligned decimal text <-> a 16-bit integer.
Result IntGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result IntPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// Right-aligned decimal text (fixed or exponent form) <-> a double.
Result FloatGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result FloatPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// One of "TtYyFfNn?" or a blank <-> a 16-bit boolean.
Result BoolGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result BoolPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// "YYYYMMDD" <-> the engine's 32-bit day number.
Result DateGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result DatePut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// The lock-information field -> LockInfoValue; it is written only by the locking code.
Result LockGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result LockPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// Memo, OLE and binary references: only their blank test and blanking pass here.
Result BlobGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result BlobPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);
// The raw width bytes.
Result BytesGet(const uint8_t* field, void* value, uint16_t width, uint16_t decimals);
Result BytesPut(const void* value, uint8_t* field, uint16_t width, uint16_t decimals);

// True when a NUMERIC or FLOAT field reads as a 16-bit integer (no decimals, width below 5).
constexpr bool IsIntegerNumeric(const FieldDesc& physical) { return physical.units2 == 0 && physical.units1 < 5; }

// Dispatch slot 10: the logical-value routine of a physical field for the direction (0: physical
// to logical, a FieldGetProc; otherwise logical to physical, a FieldPutProc).
// ErrUnknownPhysicalType for a code outside 0x201..0x20A, ErrFieldTooWide for a NUMERIC or
// FLOAT field wider than 20.
Result SelectConverter(uint16_t direction, const FieldDesc& physical, void** routine);

// The routines of one field of a table, for the file object's per-field table: raw bytes for
// translation mode 0, the logical converters and the key comparison by type. A CHARACTER
// field's comparison is left null (the engine default); a table with its own language driver
// puts its collation comparison there.
Result FieldFunctionsFor(const FieldDesc& physical, FieldFunctions* functions);
