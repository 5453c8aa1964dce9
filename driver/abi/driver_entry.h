// The driver module's entry point: the engine loads "liborvdrv01.so", finds XDRVINIT by name
// and calls it with the driver's configuration entries; the driver object it returns leads to
// everything else.
#pragma once
#include <cstdint>

#include "abi/driver_object.h"
#include "abi/field_desc.h"

// What the engine passes as start info: a pointer to its module file name (may be null).
struct DriverStartInfo {
  const char* engineModuleName;
};

constexpr char kDriverEntryName[] = "XDRVINIT";
using DriverEntryProc = Result (*)(uint16_t count, const FieldDesc* fields, const uint8_t* record,
                                   const DriverStartInfo* startInfo, DriverObject** driverOut);

extern "C" __attribute__((visibility("default"))) Result XDRVINIT(uint16_t count, const FieldDesc* fields,
                                                                  const uint8_t* record,
                                                                  const DriverStartInfo* startInfo,
                                                                  DriverObject** driverOut);
