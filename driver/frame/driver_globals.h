// The module-wide driver state: set by XDRVINIT, cleared at shutdown, unguarded because the
// driver is entered by one thread at a time.
#pragma once
#include <cstdint>

#include "abi/driver_object.h"

struct LockManager;

// Both halves of the work buffer that language-driver comparisons copy their operands into.
constexpr uint16_t kWorkBufferHalf = 255;

struct DriverGlobals {
  DriverObject* current = nullptr;    // the started driver, null until start-up succeeds
  uint32_t langDriver = 0;            // copy of current->langDriver
  uint8_t identStart[257] = {};       // letters of the language driver, ascending, NUL-terminated
  uint8_t identChars[258] = {};       // its digits, ascending, then "_", NUL-terminated
  uint8_t* workBuffer = nullptr;      // 2 x 255 bytes
  uint8_t* workBufferHigh = nullptr;  // workBuffer + 255
  LockManager* lockManager = nullptr;
  void* recoveryChain = nullptr;  // head of the index code's recovery frames
};

extern DriverGlobals g_driver;
