#include "frame/dispatch_table.h"

#include "frame/startup.h"

namespace {

Result NotSupported(DriverObject*) { return ErrNotSupported; }
Result NotSupportedHere(DriverObject*) { return ErrNotSupportedHere; }

}  // namespace

const DispatchTable kDispatchTable = {
    .slot5 = NotSupported,
    .Shutdown = Shutdown,
    .slot9 = NotSupportedHere,
    .slot23 = NotSupported,
    .slot27 = NotSupported,
    .slot28 = NotSupported,
    .slot30 = NotSupported,
};
