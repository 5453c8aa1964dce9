// The capability slots of the dispatch table: the driver, table, field and index type
// descriptors (slots 0-3), the fixed record of slot 11 and the driver properties (slot 29).
// All answer from constant data; the only input they read from the driver object is its
// table level, which narrows NUMERIC's limits.
#pragma once
#include <cstdint>

#include "abi/capability_records.h"
#include "abi/driver_object.h"

// Slot 0: copies the driver type descriptor.
Result GetDriverType(DriverObject* driver, void* record);
// Slot 1: the descriptor of table type 1-3, else ErrInvalidType.
Result GetTableType(DriverObject* driver, uint16_t tableType, void* record);
// Slot 2: the descriptor of field type 1-9 as offered for the table type. Otherwise
// ErrInvalidType, with the CHARACTER template (number 0) left in the record.
Result GetFieldType(DriverObject* driver, uint16_t tableType, uint16_t fieldType, uint16_t ignored, void* record);
// Slot 3: the descriptor of index type 1 or 2, else ErrInvalidType.
Result GetIndexType(DriverObject* driver, uint16_t indexType, void* record);
// Slot 11: the 42-byte record of fixed words.
Result GetDriverRecord(DriverObject* driver, void* record);
// Slot 29: a driver property. A non-null length always receives the length the property
// needs; a null buffer skips the copy; a buffer smaller than needed gives ErrBufferTooSmall.
Result GetDriverProperty(DriverObject* driver, uint32_t property, void* buffer, uint16_t size, uint16_t* length);
