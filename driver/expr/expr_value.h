// The 15-byte value cell of the expression engine (constants and the value stack) and its type
// tags. Field references stand for a record field until an operator needs the value.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>

#include "expr/julian_date.h"

enum ExprType : uint8_t {
  TagArgCount = 0,       // also: a field of a type the engine does not know
  TagLockField = 16,     // the lock field, never entered into a field-name table
  TagNumericField = 21,  // N
  TagFloatField = 22,    // F
  TagLogicalField = 23,  // L
  TagDateField = 24,     // D
  TagCharField = 25,     // C
  TagMemoField = 26,     // memo, OLE, binary
  TagInteger = 27,       // 32-bit signed
  TagFloat = 28,         // 80-bit extended
  TagLogical = 29,       // 8-bit 0/1
  TagDate = 30,          // JulianDay
  TagString = 31,        // 16-bit length, pointer to NUL-terminated text
};

#pragma pack(push, 1)
struct ExprValue {
  uint8_t payload[12];
  uint8_t type;
  uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(ExprValue) == 15);
static_assert(std::numeric_limits<long double>::digits == 64, "the float payload is an 80-bit extended float");
static_assert(sizeof(const char*) <= 10, "a string payload holds a length and a pointer");

// The payload of a field reference cell.
struct FieldRef {
  uint16_t slot;         // in the field-name table
  uint16_t fieldNumber;  // 0-based
  uint16_t offset;       // in the record buffer
  uint16_t width;
  uint8_t decimals;
};

inline bool IsFieldRefTag(uint8_t t) { return t >= TagNumericField && t <= TagMemoField; }
inline bool IsNumericClass(uint8_t t) {
  return t == TagNumericField || t == TagFloatField || t == TagInteger || t == TagFloat;
}
inline bool IsLogicalClass(uint8_t t) { return t == TagLogicalField || t == TagLogical; }
inline bool IsCharacterClass(uint8_t t) { return t == TagCharField || t == TagMemoField || t == TagString; }
inline bool IsDateClass(uint8_t t) { return t == TagDateField || t == TagDate; }

namespace exprvalue {

template <typename T>
inline void Put(ExprValue* v, size_t at, T x) {
  std::memcpy(v->payload + at, &x, sizeof x);
}
template <typename T>
inline T Get(const ExprValue& v, size_t at) {
  T x;
  std::memcpy(&x, v.payload + at, sizeof x);
  return x;
}

}  // namespace exprvalue

inline ExprValue MakeValue(uint8_t type) {
  ExprValue v{};
  v.type = type;
  return v;
}
inline ExprValue MakeInteger(int32_t x) {
  ExprValue v = MakeValue(TagInteger);
  exprvalue::Put(&v, 0, x);
  return v;
}
inline ExprValue MakeFloat(long double x) {
  ExprValue v = MakeValue(TagFloat);
  std::memcpy(v.payload, &x, 10);  // the 80 significant bits of the extended float
  return v;
}
inline ExprValue MakeLogical(bool x) {
  ExprValue v = MakeValue(TagLogical);
  v.payload[0] = x ? 1 : 0;
  return v;
}
inline ExprValue MakeDate(JulianDay x) {
  ExprValue v = MakeValue(TagDate);
  exprvalue::Put(&v, 0, x);
  return v;
}
inline ExprValue MakeString(uint16_t length, const char* text) {
  ExprValue v = MakeValue(TagString);
  exprvalue::Put(&v, 0, length);
  exprvalue::Put(&v, 2, text);
  return v;
}
inline ExprValue MakeArgCount(uint16_t count) {
  ExprValue v = MakeValue(TagArgCount);
  exprvalue::Put(&v, 0, count);
  return v;
}
inline ExprValue MakeFieldRef(uint8_t type, const FieldRef& f) {
  ExprValue v = MakeValue(type);
  exprvalue::Put(&v, 3, f.slot);
  exprvalue::Put(&v, 5, f.fieldNumber);
  exprvalue::Put(&v, 7, f.offset);
  exprvalue::Put(&v, 9, f.width);
  v.payload[11] = f.decimals;
  return v;
}

inline int32_t IntegerOf(const ExprValue& v) { return exprvalue::Get<int32_t>(v, 0); }
inline long double FloatOf(const ExprValue& v) {
  long double x = 0;
  std::memcpy(&x, v.payload, 10);
  return x;
}
inline bool LogicalOf(const ExprValue& v) { return v.payload[0] != 0; }
inline JulianDay DateOf(const ExprValue& v) { return exprvalue::Get<int32_t>(v, 0); }
inline uint16_t StringLengthOf(const ExprValue& v) { return exprvalue::Get<uint16_t>(v, 0); }
inline const char* StringTextOf(const ExprValue& v) { return exprvalue::Get<const char*>(v, 2); }
inline void SetStringText(ExprValue* v, const char* text) { exprvalue::Put(v, 2, text); }
inline uint16_t ArgCountOf(const ExprValue& v) { return exprvalue::Get<uint16_t>(v, 0); }
inline FieldRef FieldRefOf(const ExprValue& v) {
  return FieldRef{exprvalue::Get<uint16_t>(v, 3), exprvalue::Get<uint16_t>(v, 5), exprvalue::Get<uint16_t>(v, 7),
                  exprvalue::Get<uint16_t>(v, 9), v.payload[11]};
}
