// The cursor adapter: the object the engine holds for every cursor it opens on a DBF table.
// It owns one TableCursor and, while the cursor reads in an index order, the active
// IndexOrder; its operations (adapter_ops.h) forward to them and add what only the engine's
// view needs: opening by name, positioning on another cursor, cloning, and the change stamp
// that tells the application when another user changed the table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/adapter_ops.h"

struct DriverObject;
struct IndexOrder;
struct TableCursor;

struct CursorAdapter {
  const AdapterOps* ops;       // &opsTable
  CursorAdapter* self;
  uint16_t engineValue5;       // 5
  uint16_t engineValue0;       // 0
  uint8_t engineOwned1[6];
  void* database;              // the database the table was opened through
  DriverObject* driver;        // the driver object current at open
  CursorAdapter* baseCursor;   // kept by the engine: the cursor this one derives from, or null
  uint8_t engineOwned2[20];
  uint16_t changeStamp;        // the table's change counter as last seen through this cursor
  uint8_t engineOwned3[4];
  uint8_t* scratchRecord;      // one bookmark, made by the move check on first use
  TableCursor* tableCursor;
  IndexOrder* activeOrder;     // null in natural order
  AdapterOps opsTable;
};

// The engine's four open-mode words, in the order it passes them.
struct OpenModes {
  uint16_t openMode;         // 1 read-only
  uint16_t shareMode;        // 1 exclusive
  uint16_t translationMode;  // 0 physical values, 2 logical values
  uint16_t temporary;        // 1 a temporary table
};

// Opens tableName through database as a cursor. With a non-empty indexFile, that index is
// opened and the order indexTag / indexNumber of it becomes the active one. *cursor is null
// on failure, and nothing stays open.
Result OpenCursorAdapter(void* database, const char* tableName, const char* driverType, const char* indexFile,
                         const char* indexTag, uint16_t indexNumber, const OpenModes& modes, CursorAdapter** cursor);

// The adapter at the end of a chain of base-cursor links.
CursorAdapter* RootCursor(CursorAdapter* a);

// Reads the table's change counter into the change stamp.
void TakeChangeStamp(CursorAdapter* a);

// Makes order the active one (the order slots go into the adapter's table), or returns the
// adapter to natural order for null.
void SetActiveOrder(CursorAdapter* a, IndexOrder* order);

// Expands an index file name through the adapter's database into out (kMaxPath + 1 bytes);
// the database's failure is returned.
Result ExpandIndexName(CursorAdapter* a, const char* name, char* out);
