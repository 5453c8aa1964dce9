// Field types as driver and engine exchange them: the physical type codes with the DBF type
// letters they are stored as, the engine's logical types and BLOB subtypes, the two
// translation modes, the calling forms of the per-field routines the driver hands out, and
// the logical value of the lock-information field.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

// Physical field type codes and the DBF letters they are stored as.
enum PhysicalType : uint16_t {
  PhysCharacter = 0x201,  // C
  PhysNumeric = 0x202,    // N
  PhysMemo = 0x203,       // M
  PhysLogical = 0x204,    // L
  PhysDate = 0x205,       // D
  PhysFloat = 0x206,      // F
  PhysLockInfo = 0x207,   // C, the lock-information field
  PhysOle = 0x208,        // G
  PhysBinary = 0x209,     // B
  PhysBytes = 0x20A,      // X, temporary tables only
};
constexpr uint16_t kFirstPhysicalType = PhysCharacter;
constexpr uint16_t kLastPhysicalType = PhysBytes;

// The letter a field of the type is stored with in its descriptor; 0 for an unknown code.
constexpr char TypeLetter(uint16_t physicalType) {
  switch (physicalType) {
    case PhysCharacter: return 'C';
    case PhysNumeric: return 'N';
    case PhysMemo: return 'M';
    case PhysLogical: return 'L';
    case PhysDate: return 'D';
    case PhysFloat: return 'F';
    case PhysLockInfo: return 'C';
    case PhysOle: return 'G';
    case PhysBinary: return 'B';
    case PhysBytes: return 'X';
  }
  return 0;
}

// The type a stored letter stands for (a 'C' field is character; the open makes the lock field
// of its name and width PhysLockInfo); 0 for a letter that is no type.
constexpr uint16_t TypeOfLetter(char letter) {
  switch (letter) {
    case 'C': return PhysCharacter;
    case 'N': return PhysNumeric;
    case 'M': return PhysMemo;
    case 'L': return PhysLogical;
    case 'D': return PhysDate;
    case 'F': return PhysFloat;
    case 'G': return PhysOle;
    case 'B': return PhysBinary;
    case 'X': return PhysBytes;
  }
  return 0;
}

// The engine's logical field types and BLOB subtypes.
enum LogicalType : uint16_t {
  LogText = 1,
  LogDate = 2,
  LogBlob = 3,
  LogBoolean = 4,
  LogInt16 = 5,
  LogInt32 = 6,
  LogFloat = 7,
  LogBytes = 9,
  LogInt16Alt = 12,
  LogInt32Alt = 13,
  LogFloatAlt = 14,
  LogLockInfo = 16,
};
enum BlobSubtype : uint16_t {
  BlobMemo = 22,
  BlobOleAlt = 25,
  BlobBinaryAlt = 26,
  BlobOle = 27,
  BlobBinary = 28,
};

// Translation modes of a cursor: field values as their raw bytes, or in the logical types.
constexpr uint16_t kModePhysical = 0;
constexpr uint16_t kModeLogical = 2;

// get(field bytes, destination or null, units 1, units 2) -> 0, ErrFieldBlank or an error.
using FieldGetProc = Result (*)(const uint8_t* field, void* value, uint16_t units1, uint16_t units2);
// put(source or null, field bytes, units 1, units 2); a null source stores the blank form.
using FieldPutProc = Result (*)(const void* value, uint8_t* field, uint16_t units1, uint16_t units2);
// compare(unused, unused, first image, second image, length) -> -1, 0 or 1.
using FieldCompareProc = int16_t (*)(uint16_t, uint16_t, const uint8_t* a, const uint8_t* b, uint16_t length);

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
