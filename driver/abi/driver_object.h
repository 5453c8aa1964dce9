// The driver object that XDRVINIT hands to the engine, and the module-wide driver state.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct DispatchTable;
struct LockManager;

struct DriverObject {
  const DispatchTable* dispatchTable;
  DriverObject* self;
  uint16_t engineValue3;  // 3, read only by the engine
  char typeName[32];      // "VELLO"
  uint16_t engineValue1;  // 1, read only by the engine
  uint8_t reserved[100];
  uint32_t langDriver;        // 0 until opened
  uint16_t langDriverOwned;   // 1 when opened by name here and closed at shutdown
  char langDriverName[34];    // "VL437US0" until configured
  int16_t localShare;         // -1 not given, 0 FALSE, 1 TRUE
  uint16_t tableLevel;        // 5
  uint32_t reserved2;
  uint16_t mdxBlockSize;      // 4096 unless configured
};

// Both halves of the work buffer that language-driver comparisons copy their operands into.
constexpr uint16_t kWorkBufferHalf = 255;

// Module-wide state, set by XDRVINIT and cleared at shutdown.
struct DriverGlobals {
  DriverObject* current = nullptr;   // the started driver, null until start-up succeeds
  uint32_t langDriver = 0;           // copy of current->langDriver
  uint8_t identStart[257] = {};      // letters of the language driver, ascending, NUL-terminated
  uint8_t identChars[258] = {};      // its digits, ascending, then "_", NUL-terminated
  uint8_t* workBuffer = nullptr;     // 2 x 255 bytes
  uint8_t* workBufferHigh = nullptr; // workBuffer + 255
  LockManager* lockManager = nullptr;
  void* recoveryChain = nullptr;     // head of the index code's recovery frames
};

extern DriverGlobals g_driver;
