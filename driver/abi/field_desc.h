// The engine's 52-byte field descriptor, used for physical and logical fields and for the
// configuration and option entries the engine hands over.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FieldDesc {
  uint16_t number;  // 1-based
  char name[32];    // NUL-terminated
  uint16_t type;    // physical or logical type code
  uint16_t subtype;
  uint16_t units1;  // width
  uint16_t units2;  // decimals
  uint16_t offset;  // in the record; for configuration entries, of the value in the value record
  uint16_t length;
  uint16_t nullOffset;
  uint16_t validity;
  uint16_t rights;
};
#pragma pack(pop)
static_assert(sizeof(FieldDesc) == 52);
static_assert(offsetof(FieldDesc, name) == 2);
static_assert(offsetof(FieldDesc, offset) == 42);
static_assert(offsetof(FieldDesc, length) == 44);

// The rights word of a cursor's descriptors: the user's right on the field of a protected
// table, full on every other.
constexpr uint16_t kFieldRightFull = 0;
constexpr uint16_t kFieldRightReadOnly = 1;
constexpr uint16_t kFieldRightNone = 2;
