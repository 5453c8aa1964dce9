// Open language-driver handles: each open gets its own non-zero handle; a closed or forged
// handle is recognised and refused. Lookups take no lock.
#pragma once
#include <cstdint>

#include "drivers.h"

namespace lgx {

// A new handle for the driver at this index, or 0 when every slot is in use.
uint32_t OpenHandle(size_t driverIndex);
// False when the handle is not open.
bool CloseHandle(uint32_t handle);
// The driver behind an open handle, or null.
const Driver* Resolve(uint32_t handle);

}  // namespace lgx
