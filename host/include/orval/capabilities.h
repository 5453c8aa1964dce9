// What a started driver says it offers: its driver type, its table types with their limits,
// the field types each table type offers, its index types, and the default extensions of its
// files. Decoded from the driver's capability descriptors.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "orval/export.h"

namespace orval {

struct DriverType {
  std::string name;  // "VELLO"
  std::string description;
  std::string databaseType;  // the kind of database the driver's tables live in
};

struct FieldType {
  uint16_t number = 0;  // 1-based
  std::string name;
  std::string description;
  uint16_t physicalType = 0;  // the driver's code, 0x201...
  uint16_t logicalType = 0;   // the engine's type the field reads as
  uint16_t logicalSubtype = 0;
  uint16_t minWidth = 0;
  uint16_t maxWidth = 0;
  uint16_t maxDecimals = 0;
};

struct TableType {
  uint16_t number = 0;  // 1-based
  std::string name;
  std::string description;
  std::string storage;
  uint16_t tableLevel = 0;
  uint16_t maxRecordLength = 0;
  uint16_t maxFields = 0;
  uint16_t maxFieldNameLength = 0;
  std::vector<FieldType> fieldTypes;  // the ones this table type offers, by number
};

struct IndexType {
  uint16_t number = 0;  // 1-based
  std::string name;
  std::string description;
  std::string method;       // "BTREE"
  bool maintained = false;  // kept up to date with the table, in its production index
  std::string extension;    // of the file that holds an index of this type
};

// Default extensions of a table's files (for a table whose data file has the default one).
struct FileExtensions {
  std::string data;
  std::string index;  // the production index
  std::string memo;
};

struct Capabilities {
  DriverType driver;
  FileExtensions extensions;
  std::vector<TableType> tableTypes;
  std::vector<IndexType> indexTypes;
};

// File kinds of Engine::Extension.
enum class FileKind : uint16_t { Data = 1, Index = 2, Memo = 3 };

// The engine's name for a logical field type ("text", "date", "memo" ...); "type N" for one
// it does not name.
ORVAL_PUBLIC std::string LogicalTypeName(uint16_t type, uint16_t subtype);

}  // namespace orval
