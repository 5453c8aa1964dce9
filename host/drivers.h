// The drivers the engine has started, found again by type name (EngineFindDriver).
#pragma once
#include "services.h"

namespace host {

// Keeps a started driver under its type name (compared without regard to ASCII case); null
// forgets the name.
ORVAL_HOST_EXPORT void RegisterDriver(const char* typeName, void* driverObject);

}  // namespace host
