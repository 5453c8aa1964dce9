// Driver start-up (XDRVINIT, declared with the module's entry in abi/driver_entry.h) and
// shutdown (dispatch slot 8).
#pragma once
#include <cstdint>

#include "abi/driver_entry.h"

// Dispatch slot 8: releases everything start-up took and unbinds the engine; always 0.
Result Shutdown(DriverObject* driver);
