// Adding an index in natural order (slot 65): the engine's description is completed with the
// block size and the index file's full path before the table cursor builds the index.
#include <cstring>

#include "abi/byte_order.h"
#include "abi/cursor_props.h"
#include "abi/driver_object.h"
#include "abi/index_keys.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_slots.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_format.h"

namespace {

// Compares the text of the type name, not its address. A null cursor or one without a driver
// counts as not ours.
bool IsOurs(const CursorAdapter* a) { return a && a->driver && std::strcmp(a->driver->typeName, kDriverTypeName) == 0; }

// The driver object registered with the engine takes precedence; the adapter's own is the
// fallback, and 0 results when there is neither.
uint16_t ConfiguredBlockSize(const CursorAdapter* a) {
  auto* driver = static_cast<const DriverObject*>(EngineFindDriver(kDriverTypeName));
  if (!driver) driver = a->driver;
  return driver ? driver->mdxBlockSize : 0;
}

}  // namespace

// A maintained index takes its path from the table's own and ignores the name in the description;
// any other expands that name. The out buffer needs kIndexDescPathSize bytes and is written only
// on success.
Result DescribedIndexPath(CursorAdapter* a, const uint8_t* desc, char* out) {
  char path[kMaxPath + 1] = {};
  if (LoadLe16(desc + kIndexDescMaintained)) {
    uint16_t returned = 0;
    char table[kMaxPath + 1] = {};
    if (Result r = Ops(a).GetProp(a->tableCursor, kPropFullPath, sizeof table, table, &returned)) return r;
    if (!dbf::CompanionPath(table, 'X', path, sizeof path)) return ErrInvalidFileName;
  } else {
    // The extra byte keeps the text terminated when the name fills its whole field.
    char given[kIndexDescPathSize + 1] = {};
    std::memcpy(given, desc + kIndexDescPath, kIndexDescPathSize);
    if (Result r = ExpandIndexName(a, given, path)) return r;
  }
  if (std::strlen(path) >= kIndexDescPathSize) return ErrInvalidFileName;
  std::strcpy(out, path);
  return 0;
}

Result AdapterAddIndex(CursorAdapter* a, uint16_t perform, uint16_t kind, const void* desc, void* pointer,
                       CursorAdapter* source, uint32_t) {
  if (!desc) return ErrInvalidParameter;
  // The caller's description is const, so it is completed in a copy.
  uint8_t copy[kIndexDescSize];
  std::memcpy(copy, desc, sizeof copy);
  if (LoadLe16(copy + kIndexDescBlockSize) == 0) StoreLe16(copy + kIndexDescBlockSize, ConfiguredBlockSize(a));
  char path[kIndexDescPathSize] = {};
  if (Result r = DescribedIndexPath(a, copy, path)) return r;
  // Clearing first removes the tail of a longer name given before.
  std::memset(copy + kIndexDescPath, 0, kIndexDescPathSize);
  std::memcpy(copy + kIndexDescPath, path, std::strlen(path));
  TableCursor* from = IsOurs(source) ? source->tableCursor : nullptr;
  return Ops(a).AddIndex(a->tableCursor, perform, kind, copy, pointer, from);
}
