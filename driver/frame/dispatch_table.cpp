/*
 * Fills the constant table of driver entry points, one entry per slot. Slots with an operation
 * point at functions of the other driver modules; the rest point at small stubs that answer a
 * fixed code whatever they are given, so a call through them still returns a result. Slots 31 and
 * 32 and the terminator are null and must not be called.
 */
#include "frame/dispatch_template.h"

#include "adapter/dispatch_slots.h"
#include "frame/capabilities.h"
#include "frame/field_mapping.h"
#include "frame/file_extension.h"
#include "frame/name_check.h"
#include "frame/startup.h"

namespace {

Result NotSupported(DriverObject*) { return ErrNotSupported; }
Result NotSupportedHere(DriverObject*) { return ErrNotSupportedHere; }

// A slot whose operation is not built yet: it answers as a slot that is not offered.
template <typename... Args>
Result NotBuilt(DriverObject*, Args...) {
  // The compiler deduces Args from the type of the slot being filled, so one body fits slots of
  // different signatures.
  return ErrNotSupported;
}

// Slots 18 and 19 accept their argument and do nothing; slot 20 also answers 0 in its word.
Result Accept(DriverObject*, void*) { return 0; }
Result AcceptWord(DriverObject*, void*, uint16_t* word) {
  if (word) *word = 0;
  return 0;
}

}  // namespace

// Designated initialisers must follow the order in which DispatchTable declares its members, so an
// entry cannot be moved here alone.
const DispatchTable kDispatchTable = {
    .GetDriverType = GetDriverType,
    .GetTableType = GetTableType,
    .GetFieldType = GetFieldType,
    .GetIndexType = GetIndexType,
    .GetExtension = GetExtension,
    .slot5 = NotSupported,
    .OpenTable = OpenTableSlot,
    .CreateTable = NotBuilt,
    .Shutdown = Shutdown,
    .slot9 = NotSupportedHere,
    .SelectTranslation = SelectTranslation,
    .GetDriverRecord = GetDriverRecord,
    .CountOtherUsers = CountOtherUsers,
    .CheckName = CheckName,
    .RecordTableName = NotBuilt,
    .CreateTempTable = NotBuilt,
    .RebuildMemo = NotBuilt,
    .SetProductionFlag = NotBuilt,
    .AcceptPointer = Accept,
    .AcceptPointerAgain = Accept,
    .AnswerZeroWord = AcceptWord,
    .GetLangDriverName = GetLangDriverName,
    .MapFieldDesc = MapFieldDesc,
    .slot23 = NotSupported,
    .ValidateNameLd = ValidateNameLd,
    .GetHeaderBytes = GetHeaderBytes,
    .PutHeaderBytes = PutHeaderBytes,
    .slot27 = NotSupported,
    .slot28 = NotSupported,
    .GetDriverProperty = GetDriverProperty,
    .slot30 = NotSupported,
    .slot31 = nullptr,
    .slot32 = nullptr,
    .OpenSecurityFile = NotBuilt,
    .CreateSecurityFile = NotBuilt,
    .terminator = nullptr,
};
