// Driver start-up (XDRVINIT) and shutdown (dispatch slot 8).
#pragma once
#include <cstdint>

#include "abi/driver_object.h"
#include "abi/field_desc.h"

// What the engine passes as start info: a pointer to its module file name (may be null).
struct DriverStartInfo {
  const char* engineModuleName;
};

extern "C" __attribute__((visibility("default"))) Result XDRVINIT(uint16_t count, const FieldDesc* fields,
                                                                  const uint8_t* record,
                                                                  const DriverStartInfo* startInfo,
                                                                  DriverObject** driverOut);

// Dispatch slot 8: releases everything start-up took and unbinds the engine; always 0.
Result Shutdown(DriverObject* driver);
