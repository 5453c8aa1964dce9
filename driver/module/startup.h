// Driver start-up (XDRVINIT, declared with the module's entry in abi/driver_entry.h) and
// shutdown (dispatch slot 8).
#pragma once
#include <cstdint>

#include "abi/driver_entry.h"

// The characters a name may begin with and those it may hold besides them (digits and "_"),
// from the language driver ld (0: the engine's character tests), for the name checks.
void BuildIdentifierSets(uint32_t ld);

// Dispatch slot 8: releases everything start-up took and unbinds the engine; always 0.
Result Shutdown(DriverObject* driver);
