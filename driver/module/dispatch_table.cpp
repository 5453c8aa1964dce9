/*
 * Binds the driver's entry points to the numbered slots of one constant table, which start-up
 * stores in the driver object. The implementations live in the modules included here, apart from
 * two small functions that accept their arguments and answer 0.
 */
#include "adapter/create_slots.h"
#include "adapter/dispatch_slots.h"
#include "fields/field_mapping.h"
#include "frame/capabilities.h"
#include "frame/file_extension.h"
#include "frame/name_check.h"
#include "frame/not_offered.h"
#include "module/dispatch_template.h"
#include "module/startup.h"
#include "protection/table_protection.h"

namespace {

// Slots 18 and 19 accept their argument and do nothing; slot 20 also answers 0 in its word.
Result Accept(DriverObject*, void*) { return 0; }
// The word may be null, in which case there is nothing to fill and the call still succeeds.
Result AcceptWord(DriverObject*, void*, uint16_t* word) {
  if (word) *word = 0;
  return 0;
}

}  // namespace

// Designated initializers must follow the order in which DispatchTable declares its members, so a
// new entry goes at its declared place. Slots bound to NotOffered can still be called, while 31,
// 32 and the terminator are null pointers. Slot 9 names its own error code as the template
// argument instead of taking the default.
const DispatchTable kDispatchTable = {
    .GetDriverType = GetDriverType,
    .GetTableType = GetTableType,
    .GetFieldType = GetFieldType,
    .GetIndexType = GetIndexType,
    .GetExtension = GetExtension,
    .slot5 = NotOffered,
    .OpenTable = OpenTableSlot,
    .CreateTable = CreateTableSlot,
    .Shutdown = Shutdown,
    .slot9 = NotOffered<ErrNotSupportedHere>,
    .SelectTranslation = SelectTranslation,
    .GetDriverRecord = GetDriverRecord,
    .CountOtherUsers = CountOtherUsers,
    .CheckName = CheckName,
    .RecordTableName = RecordTableNameSlot,
    .CreateTempTable = CreateTempTableSlot,
    .RebuildMemo = RebuildMemoSlot,
    .SetProductionFlag = SetProductionFlagSlot,
    .AcceptPointer = Accept,
    .AcceptPointerAgain = Accept,
    .AnswerZeroWord = AcceptWord,
    .GetLangDriverName = GetLangDriverName,
    .MapFieldDesc = MapFieldDesc,
    .slot23 = NotOffered,
    .ValidateNameLd = ValidateNameLd,
    .GetHeaderBytes = GetHeaderBytes,
    .PutHeaderBytes = PutHeaderBytes,
    .slot27 = NotOffered,
    .slot28 = NotOffered,
    .GetDriverProperty = GetDriverProperty,
    .slot30 = NotOffered,
    .slot31 = nullptr,
    .slot32 = nullptr,
    .OpenSecurityFile = OpenSecurityFileSlot,
    .CreateSecurityFile = CreateSecurityFileSlot,
    .terminator = nullptr,
};
