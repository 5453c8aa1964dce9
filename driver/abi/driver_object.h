// The driver object that XDRVINIT hands to the engine. The engine reads the leading words and
// the type name; its first member points at the dispatch table (dispatch_table.h).
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct DispatchTable;

struct DriverObject {
  const DispatchTable* dispatchTable;
  DriverObject* self;
  uint16_t engineFixedWord1;  // kDriverFixedWord1: set once, read only by the engine
  char typeName[32];          // "VELLO"
  uint16_t engineFixedWord2;  // kDriverFixedWord2: set once, read only by the engine
  uint8_t reserved[100];
  uint32_t langDriver;       // 0 until opened
  uint16_t langDriverOwned;  // 1 when opened by name here and closed at shutdown
  char langDriverName[34];   // "VL437US0" until configured
  int16_t localShare;        // -1 not given, 0 FALSE, 1 TRUE
  uint16_t tableLevel;       // 5
  uint32_t reserved2;
  uint16_t mdxBlockSize;  // 4096 unless configured
};

// The values the engine expects in its two fixed words; their meaning is the engine's.
constexpr uint16_t kDriverFixedWord1 = 3;
constexpr uint16_t kDriverFixedWord2 = 1;
