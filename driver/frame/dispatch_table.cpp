#include "frame/dispatch_table.h"

#include "frame/startup.h"

namespace {

// A slot that is not offered, or not yet built: answers without touching its arguments.
template <typename... A>
Result NotSupported(DriverObject*, A...) {
  return ErrNotSupported;
}
Result NotSupportedHere(DriverObject*) { return ErrNotSupportedHere; }

}  // namespace

const DispatchTable kDispatchTable = {
    .GetDriverType = NotSupported,
    .GetTableType = NotSupported,
    .GetFieldType = NotSupported,
    .GetIndexType = NotSupported,
    .GetExtension = NotSupported,
    .slot5 = NotSupported,
    .OpenTable = NotSupported,
    .CreateTable = NotSupported,
    .Shutdown = Shutdown,
    .slot9 = NotSupportedHere,
    .SelectTranslation = NotSupported,
    .GetDriverRecord = NotSupported,
    .CountOtherUsers = NotSupported,
    .CheckName = NotSupported,
    .RecordTableName = NotSupported,
    .CreateTempTable = NotSupported,
    .RebuildMemo = NotSupported,
    .SetProductionFlag = NotSupported,
    .Accept18 = NotSupported,
    .Accept19 = NotSupported,
    .Accept20 = NotSupported,
    .GetLangDriverName = NotSupported,
    .MapFieldDesc = NotSupported,
    .slot23 = NotSupported,
    .ValidateNameLd = NotSupported,
    .GetHeaderBytes = NotSupported,
    .PutHeaderBytes = NotSupported,
    .slot27 = NotSupported,
    .slot28 = NotSupported,
    .GetDriverProperty = NotSupported,
    .slot30 = NotSupported,
    .slot31 = nullptr,
    .slot32 = nullptr,
    .OpenSecurityFile = NotSupported,
    .CreateSecurityFile = NotSupported,
    .terminator = nullptr,
};
