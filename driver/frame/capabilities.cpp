/*
 * Answers the engine's questions about what the driver offers. Each query checks its arguments,
 * builds a descriptor in a local from the constant tables, and copies it whole into the caller's
 * record, which must have room for it. Type numbers are 1-based positions in those tables, so the
 * order of the rows is part of the interface. No state is kept between calls; the driver object is
 * consulted only for its table level, when a numeric field type is described.
 */
#include "frame/capabilities.h"

#include <cstring>

namespace {

// Text that is too long is cut to N - 1 characters, and the rest of the field is zeroed, so the
// array always ends in a terminator.
template <size_t N>
void PutText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

DriverTypeDesc MakeDriverType() {
  DriverTypeDesc d{};
  PutText(d.typeName, "VELLO");
  PutText(d.description, "Vello driver");
  d.engineWord64 = 1;
  d.engineWord66 = 0;
  PutText(d.databaseType, "STANDARD");
  // Element 10 is also handed out separately by GetDriverProperty, so a change here shows in both
  // answers.
  const uint16_t words[12] = {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0};
  std::memcpy(d.engineWords, words, sizeof words);
  return d;
}

struct TableTypeValues {
  const char* name;
  const char* description;
  uint16_t fieldTypeCount;  // the field types offered are 1 to this number
  uint16_t maxRecordLength;
  uint16_t maxFields;
  uint16_t tableLevel;
};
// Row k - 1 describes table type k, so type 1 is level 5 and type 3 is level 3. The field type
// count selects a leading run of kFieldTypes: 5 ends at DATE, 7 at VELLOLOCK, and 9 takes in
// BINARY.
constexpr TableTypeValues kTableTypes[kTableTypeCount] = {
    {"Vello5", "Vello/Win", 9, 32767, 1024, 5},
    {"Vello4", "VelloIV 2.0", 7, 4000, 255, 4},
    {"Vello3", "VelloIII+", 5, 4000, 128, 3},
};

struct FieldTypeValues {
  const char* name;
  const char* description;
  uint16_t physicalType;
  uint16_t logicalType;
  uint16_t logicalSubtype;
  uint16_t maxWidth;
  uint16_t maxDecimals;
  uint16_t flagA;
  uint16_t flagB;
  uint16_t minWidth;
};
// Older levels are offered a shorter run from the top, so a row inserted in the middle would
// renumber the later types and shift what each level offers.
constexpr FieldTypeValues kFieldTypes[kFieldTypeCount] = {
    {"CHARACTER", "Ascii Character String", PhysCharacter, LogText, 0, 254, 0, 1, 1, 1},
    {"NUMERIC", "Numeric Ascii", PhysNumeric, LogFloat, 0, 20, 19, 1, 1, 1},
    {"MEMO", "Text Memo/User Blob", PhysMemo, LogBlob, BlobMemo, 10, 0, 0, 1, 10},
    {"LOGICAL", "Boolean", PhysLogical, LogBoolean, 0, 1, 0, 0, 1, 1},
    {"DATE", "Date", PhysDate, LogDate, 0, 8, 0, 1, 1, 8},
    {"FLOAT", "Binary Float", PhysFloat, LogFloat, 0, 20, 19, 1, 1, 1},
    {"VELLOLOCK", "Vello Lock Info", PhysLockInfo, LogLockInfo, 0, 24, 0, 0, 0, 8},
    {"OLE", "Ole Object", PhysOle, LogBlob, BlobOle, 10, 0, 0, 1, 10},
    {"BINARY", "Typed Binary", PhysBinary, LogBlob, BlobBinary, 10, 0, 0, 1, 10},
};
constexpr uint16_t kFieldNumeric = 2;
constexpr uint16_t kFieldMemo = 3;

// Resets the whole descriptor first, so it can be called twice on the same one, as GetFieldType
// does, with nothing left from the first call.
void FillFieldType(FieldTypeDesc& d, uint16_t number, const FieldTypeValues& v) {
  d = FieldTypeDesc{};
  d.number = number;
  PutText(d.name, v.name);
  PutText(d.description, v.description);
  d.physicalType = v.physicalType;
  d.logicalType = v.logicalType;
  d.logicalSubtype = v.logicalSubtype;
  d.maxWidth = v.maxWidth;
  d.maxDecimals = v.maxDecimals;
  d.engineWord76 = 1;
  d.flagA = v.flagA;
  d.flagB = v.flagB;
  d.minWidth = v.minWidth;
  d.engineWord96 = 0;
  d.engineWord98 = 1;
}

struct IndexTypeValues {
  const char* name;
  const char* description;
  uint16_t engineWords[8];
};
constexpr IndexTypeValues kIndexTypes[kIndexTypeCount] = {
    {"NDX", "Simple Non maintained index", {0, 0, 1, 0, 0, 0, 0, 1}},
    {"MDXTAG", "Group index - Can be Maintained", {0, 0, 1, 1, 0, 1, 1, 1}},
};

// Copies bytes rather than assigning through a typed pointer, so the caller's record may have any
// alignment.
template <typename T>
void CopyOut(void* record, const T& value) {
  std::memcpy(record, &value, sizeof value);
}

}  // namespace

Result GetDriverType(DriverObject*, void* record) {
  if (!record) return ErrInvalidParameter;
  CopyOut(record, MakeDriverType());
  return 0;
}

Result GetTableType(DriverObject*, uint16_t tableType, void* record) {
  if (!record) return ErrInvalidParameter;
  // The table has no row for type 0, so this range check must come before the subtraction below.
  if (tableType < 1 || tableType > kTableTypeCount) return ErrInvalidType;
  const TableTypeValues& v = kTableTypes[tableType - 1];
  TableTypeDesc d{};
  d.type = tableType;
  PutText(d.name, v.name);
  PutText(d.description, v.description);
  PutText(d.storage, "HEAP");
  const uint16_t words[8] = {1, 1, 1, 0, 0, 0, 0, 1};
  std::memcpy(d.engineWords, words, sizeof words);
  d.fieldTypeCount = v.fieldTypeCount;
  d.maxRecordLength = v.maxRecordLength;
  d.maxFields = v.maxFields;
  d.maxFieldNameLength = 10;
  d.tableLevel = v.tableLevel;
  CopyOut(record, d);
  return 0;
}

Result GetFieldType(DriverObject* driver, uint16_t tableType, uint16_t fieldType, uint16_t, void* record) {
  if (!record) return ErrInvalidParameter;
  FieldTypeDesc d;
  // A refused request still delivers a complete record: the CHARACTER row under number 0, along
  // with ErrInvalidType.
  FillFieldType(d, 0, kFieldTypes[0]);
  // The order matters: tableType is proved to be in range before it indexes kTableTypes. Field
  // type 8 is offered for table type 1, whose count is 9, but not for type 2, whose count is 7.
  const bool offered = tableType >= 1 && tableType <= kTableTypeCount && fieldType >= 1 &&
                       fieldType <= kTableTypes[tableType - 1].fieldTypeCount;
  if (!offered) {
    CopyOut(record, d);
    return ErrInvalidType;
  }
  FillFieldType(d, fieldType, kFieldTypes[fieldType - 1]);
  // Depends on the table type asked about, whereas the numeric limits below depend on the driver's
  // own level.
  if (fieldType == kFieldMemo && tableType == 3) PutText(d.description, "Text Memo");
  // A level-3 driver keeps numbers within what level-3 programs read.
  if (fieldType == kFieldNumeric && driver && driver->tableLevel == 3) {
    // One less than the table row in both values, 20 to 19 and 19 to 18; a null driver keeps the
    // row's values.
    d.maxWidth = 19;
    d.maxDecimals = 18;
  }
  CopyOut(record, d);
  return 0;
}

Result GetIndexType(DriverObject*, uint16_t indexType, void* record) {
  if (!record) return ErrInvalidParameter;
  if (indexType < 1 || indexType > kIndexTypeCount) return ErrInvalidType;
  const IndexTypeValues& v = kIndexTypes[indexType - 1];
  IndexTypeDesc d{};
  d.type = indexType;
  PutText(d.name, v.name);
  PutText(d.description, v.description);
  PutText(d.method, "BTREE");
  std::memcpy(d.engineWords, v.engineWords, sizeof d.engineWords);
  CopyOut(record, d);
  return 0;
}

Result GetDriverRecord(DriverObject*, void* record) {
  if (!record) return ErrInvalidParameter;
  DriverFixedRecord r{{1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1}};
  CopyOut(record, r);
  return 0;
}

Result GetDriverProperty(DriverObject*, uint32_t property, void* buffer, uint16_t size, uint16_t* length) {
  uint16_t required = 2;
  const DriverTypeDesc driverType = MakeDriverType();
  Result rc = 0;
  // Two bytes are the least any property needs, so a smaller buffer is refused before the property
  // is even looked at, and an unknown property then also gives ErrBufferTooSmall.
  if (size < required) {
    rc = ErrBufferTooSmall;
  } else if (property == kPropertyFixedWord || property == kPropertyDriverTypeWord) {
    // The word at offset 120 of the driver type descriptor.
    const uint16_t word = property == kPropertyFixedWord ? 2 : driverType.engineWords[10];
    // With a null buffer and a sufficient size the call succeeds and only reports the length.
    if (buffer) std::memcpy(buffer, &word, sizeof word);
  } else if (property == kPropertyTypeName) {
    // The terminator is counted: five letters need 6 bytes, so a size of 4 gives ErrBufferTooSmall
    // with 6 in *length.
    required = static_cast<uint16_t>(std::strlen(driverType.typeName) + 1);
    if (size < required)
      rc = ErrBufferTooSmall;
    else if (buffer)
      std::memcpy(buffer, driverType.typeName, required);
  } else {
    rc = ErrNotSupported;
  }
  // Set on errors as well, so a caller whose buffer was too small for the name learns the size to
  // retry with; an unsupported property reports 2.
  if (length) *length = required;
  return rc;
}
