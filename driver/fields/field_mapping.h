// The mapping between the driver's physical field types and the engine's logical field types:
// field translation selection (dispatch slot 10) and descriptor mapping in both directions
// (slot 22).
#pragma once
#include <cstdint>

#include "abi/driver_object.h"
#include "abi/field_desc.h"

// Slot 10: sets the logical descriptor's type, subtype and length from the physical one
// (ErrFieldTooWide for a NUMERIC or FLOAT width above 20, ErrUnknownPhysicalType for a code
// outside 0x201-0x20A), and hands out the field's converter for the direction: 0 reading, a
// FieldGetProc; else writing, a FieldPutProc (abi/field_types.h gives their calling forms).
Result SelectTranslation(DriverObject* driver, uint16_t direction, const FieldDesc* physical, FieldDesc* logical,
                         void** routine);

// Slot 22. Direction non-zero: a logical descriptor becomes the physical one of a new field
// (type, width, decimals, length) at the table level given (0: the configured default level);
// raw bytes (logical type 9) are refused with ErrNotSupported when refuseRawBytes is set.
// Direction 0: a physical descriptor gives its logical one as slot 10 does, with the units
// copied, and the physical length is set from the type. On failure nothing is written.
Result MapFieldDesc(DriverObject* driver, uint16_t direction, FieldDesc* physical, FieldDesc* logical, uint16_t ignored,
                    uint16_t refuseRawBytes, uint16_t tableLevel);
