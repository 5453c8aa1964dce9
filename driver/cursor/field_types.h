// Field type codes and the calling forms of the per-field routines: a get/put converter pair
// moves one value between a record image and the engine's value form, a comparison orders two
// field images. The logical value layouts the converters read and write are here too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frame/result_codes.h"

// Physical type codes, the type of a physical field descriptor.
constexpr uint16_t kPhysCharacter = 0x201;
constexpr uint16_t kPhysNumeric = 0x202;
constexpr uint16_t kPhysMemo = 0x203;
constexpr uint16_t kPhysLogical = 0x204;
constexpr uint16_t kPhysDate = 0x205;
constexpr uint16_t kPhysFloat = 0x206;
constexpr uint16_t kPhysLockInfo = 0x207;
constexpr uint16_t kPhysOle = 0x208;
constexpr uint16_t kPhysBinary = 0x209;
constexpr uint16_t kPhysBytes = 0x20A;

// Logical type codes, the type of a logical field descriptor.
constexpr uint16_t kLogText = 1;
constexpr uint16_t kLogDate = 2;
constexpr uint16_t kLogBlob = 3;
constexpr uint16_t kLogBoolean = 4;
constexpr uint16_t kLogInt16 = 5;
constexpr uint16_t kLogFloat = 7;
constexpr uint16_t kLogBytes = 9;
constexpr uint16_t kLogLockInfo = 16;

// Logical subtypes of BLOB fields.
constexpr uint16_t kBlobSubtypeMemo = 22;
constexpr uint16_t kBlobSubtypeOle = 27;
constexpr uint16_t kBlobSubtypeBinary = 28;

// Widest NUMERIC or FLOAT field.
constexpr uint16_t kMaxNumericWidth = 20;

// Translation modes of a cursor.
constexpr uint16_t kModePhysical = 0;
constexpr uint16_t kModeLogical = 2;

// get(field bytes, destination or null, units 1, units 2) -> 0, ErrFieldBlank or an error.
using FieldGetProc = Result (*)(const uint8_t* field, void* value, uint16_t units1, uint16_t units2);
// put(source or null, field bytes, units 1, units 2); a null source stores the blank form.
using FieldPutProc = Result (*)(const void* value, uint8_t* field, uint16_t units1, uint16_t units2);
// compare(unused, unused, first image, second image, length) -> -1, 0 or 1.
using FieldCompareProc = int16_t (*)(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

struct FieldConverter {
  FieldGetProc get;
  FieldPutProc put;
};

// A field's routines for both translation modes and its key comparison (null: none, or the
// engine's default), as the table's file object keeps them per field.
struct FieldFunctions {
  FieldConverter physical;  // translation mode 0: the raw bytes
  FieldConverter logical;   // translation mode 2: the engine's value types
  FieldCompareProc compare;
};

// Logical value of a lock-information field (23 bytes).
#pragma pack(push, 1)
struct LockInfoValue {
  uint16_t changeCount;
  uint32_t time;
  int32_t date;
  char userName[13];
};
#pragma pack(pop)
static_assert(sizeof(LockInfoValue) == 23);
static_assert(offsetof(LockInfoValue, userName) == 10);
