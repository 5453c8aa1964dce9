// The byte layouts of the capability descriptors the engine asks for: the driver type, the
// table types, the field types and the index types. Texts are NUL-terminated and
// zero-padded, numbers are 16-bit little-endian words; the records carry no pointers, so they
// travel as is. The type codes they name are in field_types.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_types.h"

#pragma pack(push, 1)

struct DriverTypeDesc {
  char typeName[32];  // "VELLO"
  char description[32];
  uint16_t engineWord64;
  uint16_t engineWord66;
  char databaseType[32];  // "STANDARD"
  uint16_t engineWords[12];
  uint8_t zero[30];
};
static_assert(sizeof(DriverTypeDesc) == 154);
static_assert(offsetof(DriverTypeDesc, description) == 32);
static_assert(offsetof(DriverTypeDesc, engineWord64) == 64);
static_assert(offsetof(DriverTypeDesc, engineWord66) == 66);
static_assert(offsetof(DriverTypeDesc, databaseType) == 68);
static_assert(offsetof(DriverTypeDesc, engineWords) == 100);
static_assert(offsetof(DriverTypeDesc, zero) == 124);

struct TableTypeDesc {
  uint16_t type;  // 1 level 5, 2 level 4, 3 level 3
  char name[32];
  char description[32];
  char storage[32];  // "HEAP"
  uint16_t engineWords[8];
  uint16_t fieldTypeCount;
  uint16_t maxRecordLength;
  uint16_t maxFields;
  uint16_t maxFieldNameLength;
  uint16_t tableLevel;
  uint8_t zero[32];
};
static_assert(sizeof(TableTypeDesc) == 156);
static_assert(offsetof(TableTypeDesc, name) == 2);
static_assert(offsetof(TableTypeDesc, description) == 34);
static_assert(offsetof(TableTypeDesc, storage) == 66);
static_assert(offsetof(TableTypeDesc, engineWords) == 98);
static_assert(offsetof(TableTypeDesc, fieldTypeCount) == 114);
static_assert(offsetof(TableTypeDesc, maxRecordLength) == 116);
static_assert(offsetof(TableTypeDesc, maxFields) == 118);
static_assert(offsetof(TableTypeDesc, maxFieldNameLength) == 120);
static_assert(offsetof(TableTypeDesc, tableLevel) == 122);
static_assert(offsetof(TableTypeDesc, zero) == 124);

struct FieldTypeDesc {
  uint16_t number;  // 1-9; 0 in the template
  char name[32];
  char description[32];
  uint16_t physicalType;
  uint16_t logicalType;
  uint16_t logicalSubtype;
  uint16_t maxWidth;
  uint16_t maxDecimals;
  uint16_t engineWord76;  // 1
  uint8_t zero78[12];
  uint16_t flagA;
  uint16_t flagB;
  uint16_t minWidth;
  uint16_t engineWord96;  // 0
  uint16_t engineWord98;  // 1
  uint8_t zero100[18];
};
static_assert(sizeof(FieldTypeDesc) == 118);
static_assert(offsetof(FieldTypeDesc, name) == 2);
static_assert(offsetof(FieldTypeDesc, description) == 34);
static_assert(offsetof(FieldTypeDesc, physicalType) == 66);
static_assert(offsetof(FieldTypeDesc, logicalType) == 68);
static_assert(offsetof(FieldTypeDesc, logicalSubtype) == 70);
static_assert(offsetof(FieldTypeDesc, maxWidth) == 72);
static_assert(offsetof(FieldTypeDesc, maxDecimals) == 74);
static_assert(offsetof(FieldTypeDesc, engineWord76) == 76);
static_assert(offsetof(FieldTypeDesc, zero78) == 78);
static_assert(offsetof(FieldTypeDesc, flagA) == 90);
static_assert(offsetof(FieldTypeDesc, flagB) == 92);
static_assert(offsetof(FieldTypeDesc, minWidth) == 94);
static_assert(offsetof(FieldTypeDesc, engineWord96) == 96);
static_assert(offsetof(FieldTypeDesc, engineWord98) == 98);
static_assert(offsetof(FieldTypeDesc, zero100) == 100);

struct IndexTypeDesc {
  uint16_t type;  // 1 NDX, 2 MDX tag
  char name[32];
  char description[32];
  char method[32];  // "BTREE"
  uint16_t engineWords[8];
  uint8_t zero[34];
};
static_assert(sizeof(IndexTypeDesc) == 148);
static_assert(offsetof(IndexTypeDesc, name) == 2);
static_assert(offsetof(IndexTypeDesc, description) == 34);
static_assert(offsetof(IndexTypeDesc, method) == 66);
static_assert(offsetof(IndexTypeDesc, engineWords) == 98);
static_assert(offsetof(IndexTypeDesc, zero) == 114);

// The fixed record of dispatch slot 11: 21 words.
struct DriverFixedRecord {
  uint16_t words[21];
};
static_assert(sizeof(DriverFixedRecord) == 42);

#pragma pack(pop)

// Counts of the descriptor kinds.
constexpr uint16_t kTableTypeCount = 3;
constexpr uint16_t kFieldTypeCount = 9;
constexpr uint16_t kIndexTypeCount = 2;

// File kinds of the extension query, and the kind codes it answers.
enum FileKind : uint16_t {
  FileKindData = 1,
  FileKindIndex = 2,
  FileKindMemo = 3,
};

// Driver property numbers: a fixed word (2), the type name, and the driver type descriptor's
// engine word at byte 120.
constexpr uint32_t kPropertyFixedWord = 0x00030000;
constexpr uint32_t kPropertyTypeName = 0x00030002;
constexpr uint32_t kPropertyDriverTypeWord = 0x00030003;
