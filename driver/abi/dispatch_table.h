// The driver dispatch table: the 35 slots through which the engine makes every driver-level
// request, reached from the driver object's first member, followed by a null pointer. Every
// slot takes the driver object first and returns a result code.
#pragma once
#include <cstdint>

#include "abi/driver_object.h"
#include "abi/field_desc.h"
#include "abi/table_desc.h"

using NotOfferedSlot = Result (*)(DriverObject*);

// The engine reaches a slot by its position, so entry n lies n pointers from the start, and a
// member added, dropped or swapped sends requests to the wrong function. With 8-byte pointers,
// slot 22 lies at byte 176. The return value carries only the result code; cursors, counts and
// texts come back through pointer arguments. Parameters named ignored still hold their place, so
// that the arguments after them line up on both sides.
struct DispatchTable {
  Result (*GetDriverType)(DriverObject*, void* record);                                                           // 0
  Result (*GetTableType)(DriverObject*, uint16_t tableType, void* record);                                        // 1
  Result (*GetFieldType)(DriverObject*, uint16_t tableType, uint16_t fieldType, uint16_t ignored, void* record);  // 2
  Result (*GetIndexType)(DriverObject*, uint16_t indexType, void* record);                                        // 3
  // ext comes without a size, so the slot cannot check how much room the caller gave it.
  Result (*GetExtension)(DriverObject*, uint16_t fileKind, uint16_t* kindCode, char* ext);                        // 4
  NotOfferedSlot slot5;                                                                                           // 5
  Result (*OpenTable)(DriverObject*, void* database, const char* tableName, const char* driverType,
                      const char* indexFile, const char* indexTag, uint16_t indexNumber, uint16_t mode1, uint16_t mode2,
                      uint16_t mode3, uint16_t mode4, uint16_t ignored, void** cursor);  // 6
  // Gives back no cursor, unlike slot 15: a caller that wants to work in the new table opens it
  // through slot 6 afterwards.
  Result (*CreateTable)(DriverObject*, void* database, TableDesc* tableDesc, uint16_t optionCount,
                        const FieldDesc* optionDescs, const void* optionRecord, void* sourceCursor,
                        uint16_t replace);  // 7
  Result (*Shutdown)(DriverObject*);        // 8
  NotOfferedSlot slot9;                     // 9
  Result (*SelectTranslation)(DriverObject*, uint16_t direction, const FieldDesc* physical, FieldDesc* logical,
                              void** routine);                                                               // 10
  Result (*GetDriverRecord)(DriverObject*, void* record);                                                    // 11
  Result (*CountOtherUsers)(DriverObject*, void* database, const char* tableName, uint16_t* count);          // 12
  Result (*CheckName)(DriverObject*, const char* nameIn, char* nameOut, uint16_t kind, const char* ldName);  // 13
  Result (*RecordTableName)(DriverObject*, const char* newName, const char* path, uint16_t fileKind,
                            uint16_t ignored);  // 14
  Result (*CreateTempTable)(DriverObject*, void* database, TableDesc* tableDesc, uint16_t optionCount,
                            const FieldDesc* optionDescs, const void* optionRecord, void** cursor);  // 15
  Result (*RebuildMemo)(DriverObject*, void* database, const char* tableName, uint32_t ignored);     // 16
  Result (*SetProductionFlag)(DriverObject*, void* database, const char* tableName, uint32_t ignored,
                              uint16_t value);  // 17
  // 18 to 20: hand-overs the driver accepts without effect (the engine's reasons).
  Result (*AcceptPointer)(DriverObject*, void* pointer);                            // 18
  Result (*AcceptPointerAgain)(DriverObject*, void* pointer);                       // 19
  Result (*AnswerZeroWord)(DriverObject*, void* pointer, uint16_t* word);           // 20
  Result (*GetLangDriverName)(DriverObject*, const char* tableName, char* buffer);  // 21
  // Both descriptors are writable because direction can make either one the result; slot 10 takes
  // physical as const and can write only logical.
  Result (*MapFieldDesc)(DriverObject*, uint16_t direction, FieldDesc* physical, FieldDesc* logical, uint16_t ignored,
                         uint16_t refuseRawBytes, uint16_t tableLevel);                                          // 22
  NotOfferedSlot slot23;                                                                                         // 23
  Result (*ValidateNameLd)(DriverObject*, const char* name, uint16_t word, const char* ldName, uint16_t flag);   // 24
  // The cursor is a bare pointer, so the compiler cannot catch a wrong object here. The bytes
  // follow dbf_header.h: the record count starts at byte 4, the record length at byte 10.
  Result (*GetHeaderBytes)(DriverObject*, void* cursor, uint16_t size, void* buffer);                            // 25
  // Same layout as slot 25. A caller that changes one field reads the header first, so that the
  // other bytes go back as they were.
  Result (*PutHeaderBytes)(DriverObject*, void* cursor, uint16_t size, const void* buffer);                      // 26
  NotOfferedSlot slot27;                                                                                         // 27
  NotOfferedSlot slot28;                                                                                         // 28
  // size and length are 16-bit, so one property can fill at most 65,535 bytes.
  Result (*GetDriverProperty)(DriverObject*, uint32_t property, void* buffer, uint16_t size, uint16_t* length);  // 29
  NotOfferedSlot slot30;                                                                                         // 30
  // Not callable, unlike the slots of type NotOfferedSlot. The two null members keep the security
  // slots at 33 and 34.
  void* slot31;                                                                                            // 31, null
  void* slot32;                                                                                            // 32, null
  Result (*OpenSecurityFile)(DriverObject*, const char* path, const char* password, void** securityFile);  // 33
  Result (*CreateSecurityFile)(DriverObject*, const char* path, const char* password, uint16_t loginRequired,
                               void** securityFile);  // 34
  // A scan for the end has to go by position: slots 31 and 32 are null too, so stopping at the
  // first null would miss the security slots.
  void* terminator;                                   // null
};
// 35 slots and the terminator make 36 pointers. This catches a slot added or lost, but not two
// slots that changed places.
static_assert(sizeof(DispatchTable) == 36 * sizeof(void*));
