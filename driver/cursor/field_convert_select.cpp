// The type table: from a physical field descriptor to its logical description, its converter
// pair and its key comparison.
#include "cursor/field_compare.h"
#include "cursor/field_convert.h"

namespace {

struct TypeEntry {
  uint16_t logicalType;
  uint16_t subtype;
  FieldConverter converter;
};

// The single place that ties a physical type to its logical type and converters; the three public
// functions all go through it. The entry is written on success and left unset on an error, so
// callers must test the result before reading it.
Result Lookup(const FieldDesc& physical, TypeEntry* entry) {
  switch (physical.type) {
    case kPhysCharacter: *entry = {kLogText, 0, {CharGet, CharPut}}; return ResultOk;
    case kPhysNumeric:
    case kPhysFloat:
      // The width is tested before the integer or float choice, so a field that is too wide is
      // refused for both types.
      if (physical.units1 > kMaxNumericWidth) return ErrFieldTooWide;
      if (IsIntegerNumeric(physical))
        *entry = {kLogInt16, 0, {IntGet, IntPut}};
      else
        *entry = {kLogFloat, 0, {FloatGet, FloatPut}};
      return ResultOk;
    case kPhysMemo: *entry = {kLogBlob, kBlobSubtypeMemo, {BlobGet, BlobPut}}; return ResultOk;
    case kPhysLogical: *entry = {kLogBoolean, 0, {BoolGet, BoolPut}}; return ResultOk;
    case kPhysDate: *entry = {kLogDate, 0, {DateGet, DatePut}}; return ResultOk;
    case kPhysLockInfo: *entry = {kLogLockInfo, 0, {LockGet, LockPut}}; return ResultOk;
    case kPhysOle: *entry = {kLogBlob, kBlobSubtypeOle, {BlobGet, BlobPut}}; return ResultOk;
    case kPhysBinary: *entry = {kLogBlob, kBlobSubtypeBinary, {BlobGet, BlobPut}}; return ResultOk;
    case kPhysBytes: *entry = {kLogBytes, 0, {BytesGet, BytesPut}}; return ResultOk;
  }
  return ErrUnknownPhysicalType;
}

// Derives the engine-side length: a text of 10 characters takes 11 bytes with its terminator, a
// lock field the 23 bytes of LockInfoValue, raw bytes their own count. Blobs have no case here and
// keep the length passed in as unchanged.
uint16_t LogicalLength(const FieldDesc& physical, uint16_t logicalType, uint16_t unchanged) {
  switch (logicalType) {
    case kLogText: return static_cast<uint16_t>(physical.units1 + 1);
    case kLogInt16: return 2;
    case kLogFloat: return 8;
    case kLogBoolean: return 2;
    case kLogDate: return 4;
    case kLogLockInfo: return sizeof(LockInfoValue);
    case kLogBytes: return physical.units1;
  }
  return unchanged;
}

}  // namespace

// The logical descriptor is input as well as output: for a blob its present length is kept, so the
// caller must have set it. Fields other than type, subtype and length are not touched, and an
// error changes nothing.
Result DescribeLogicalField(const FieldDesc& physical, FieldDesc* logical) {
  TypeEntry entry;
  if (Result r = Lookup(physical, &entry)) return r;
  logical->type = entry.logicalType;
  logical->subtype = entry.subtype;
  logical->length = LogicalLength(physical, entry.logicalType, logical->length);
  return ResultOk;
}

Result SelectConverter(uint16_t direction, const FieldDesc* physical, FieldDesc* logical, void** routine) {
  if (!physical || !logical || !routine) return ErrInvalidParameter;
  TypeEntry entry;
  if (Result r = Lookup(*physical, &entry)) return r;
  // The result needs no test, because the same lookup on the same descriptor has just succeeded.
  DescribeLogicalField(*physical, logical);
  *routine = direction == 0 ? reinterpret_cast<void*>(entry.converter.get) : reinterpret_cast<void*>(entry.converter.put);
  return ResultOk;
}

Result FieldFunctionsFor(const FieldDesc& physical, FieldFunctions* functions) {
  TypeEntry entry;
  if (Result r = Lookup(physical, &entry)) return r;
  // Physical mode moves raw bytes for every type, so the table decides the logical pair alone.
  functions->physical = {BytesGet, BytesPut};
  functions->logical = entry.converter;
  switch (physical.type) {
    case kPhysNumeric:
    // Uses the same IsIntegerNumeric test as Lookup, so a field converted as an integer is also
    // compared as one. The two choices must stay in step.
    case kPhysFloat: functions->compare = IsIntegerNumeric(physical) ? IntegerTextCompare : FLOATCOMPARE; break;
    case kPhysLogical: functions->compare = LogicalCompare; break;
    default: functions->compare = nullptr; break;
  }
  return ResultOk;
}
