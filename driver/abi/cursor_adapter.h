// The cursor adapter: the object the engine holds for every cursor it opens on a DBF table.
// It owns one TableCursor and, while the cursor reads in an index order, the active
// IndexOrder; its operations (adapter_ops.h) forward to them and add what only the engine's
// view needs: opening by name, positioning on another cursor, cloning, and the change stamp
// that tells the application when another user changed the table. The engine reads the
// leading words and keeps the base-cursor link; everything it calls goes through ops.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/adapter_ops.h"
#include "abi/open_modes.h"

struct DriverObject;
struct IndexOrder;
struct TableCursor;

struct CursorAdapter {
  const AdapterOps* ops;  // &opsTable
  CursorAdapter* self;
  uint16_t engineFixedWord1;  // kAdapterFixedWord1: set at open, read only by the engine
  uint16_t engineFixedWord2;  // kAdapterFixedWord2: set at open, read only by the engine
  uint8_t engineOwned1[6];
  void* database;             // the database the table was opened through
  DriverObject* driver;       // the driver object current at open
  CursorAdapter* baseCursor;  // kept by the engine: the cursor this one derives from, or null
  uint8_t engineOwned2[20];
  uint16_t changeStamp;  // the table's change counter as last seen through this cursor
  uint8_t engineOwned3[4];
  uint8_t* scratchRecord;  // one bookmark, made by the move check on first use
  TableCursor* tableCursor;
  IndexOrder* activeOrder;  // null in natural order
  AdapterOps opsTable;
};

// The values the engine expects in the adapter's two fixed words; their meaning is the engine's.
constexpr uint16_t kAdapterFixedWord1 = 5;
constexpr uint16_t kAdapterFixedWord2 = 0;
