// The driver dispatch slots of table creation and of small table maintenance: create a table
// (7), record a table's name in its index or memo file (14), create a temporary table and open
// a cursor on it (15), rebuild a lost memo file (16) and set the production-index flag (17).
#pragma once
#include <cstdint>

#include "abi/driver_object.h"
#include "abi/field_desc.h"
#include "abi/table_desc.h"

// A source cursor of this driver lends the new table its table's language driver.
Result CreateTableSlot(DriverObject* driver, void* database, TableDesc* desc, uint16_t optionCount,
                       const FieldDesc* optionDescs, const void* optionRecord, void* sourceCursor, uint16_t replace);
Result RecordTableNameSlot(DriverObject* driver, const char* newName, const char* path, uint16_t fileKind,
                           uint16_t ignored);
// The new table is opened exclusively, with every index of its descriptions; a temporary table's
// files go when its cursor closes. A failed open removes the files again.
Result CreateTempTableSlot(DriverObject* driver, void* database, TableDesc* desc, uint16_t optionCount,
                           const FieldDesc* optionDescs, const void* optionRecord, void** cursor);
// 0 when the table opens as it is; ErrInvalidState when it fails for another reason than its
// missing memo file.
Result RebuildMemoSlot(DriverObject* driver, void* database, const char* tableName, uint32_t ignored);
Result SetProductionFlagSlot(DriverObject* driver, void* database, const char* tableName, uint32_t ignored,
                             uint16_t value);
