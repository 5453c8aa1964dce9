// The driver dispatch slots that work through a cursor adapter: open (6), the count of the
// table's other users (12), the name of a table's language driver (21), and the bytes of the
// table's DBF header (25, 26).
#pragma once
#include <cstdint>

#include "abi/driver_object.h"

Result OpenTableSlot(DriverObject* driver, void* database, const char* tableName, const char* driverType,
                     const char* indexFile, const char* indexTag, uint16_t indexNumber, uint16_t openMode,
                     uint16_t shareMode, uint16_t translationMode, uint16_t temporary, uint16_t ignored, void** cursor);
// The open's failure is passed on (with the count 0): a table that another program holds
// exclusively has users, not none.
Result CountOtherUsers(DriverObject* driver, void* database, const char* tableName, uint16_t* count);
// buffer receives at most 34 bytes.
Result GetLangDriverName(DriverObject* driver, const char* tableName, char* buffer);
Result GetHeaderBytes(DriverObject* driver, void* cursor, uint16_t size, void* buffer);
// Refused on a read-only cursor, and when the bytes would change the record count, the header
// length or the record length (bytes 4 to 11), which the open has checked against the file.
Result PutHeaderBytes(DriverObject* driver, void* cursor, uint16_t size, const void* buffer);
