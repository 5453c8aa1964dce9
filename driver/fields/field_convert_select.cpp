// The type table: from a physical field descriptor to its logical converter pair and its key
// comparison.
#include "fields/field_compare.h"
#include "fields/field_convert.h"

namespace {

constexpr uint16_t kMaxNumericWidth = 20;

// The width limit applies to NUMERIC and FLOAT alone: 20 passes, 21 gives ErrFieldTooWide. On
// either error the converter is left unassigned, so both callers return before they read it.
Result LogicalConverter(const FieldDesc& physical, FieldConverter* converter) {
  switch (physical.type) {
    case PhysCharacter: *converter = {CharGet, CharPut}; return ResultOk;
    case PhysNumeric:
    case PhysFloat:
      if (physical.units1 > kMaxNumericWidth) return ErrFieldTooWide;
      if (IsIntegerNumeric(physical))
        *converter = {IntGet, IntPut};
      else
        *converter = {FloatGet, FloatPut};
      return ResultOk;
    case PhysMemo:
    case PhysOle:
    case PhysBinary: *converter = {BlobGet, BlobPut}; return ResultOk;
    case PhysLogical: *converter = {BoolGet, BoolPut}; return ResultOk;
    case PhysDate: *converter = {DateGet, DatePut}; return ResultOk;
    case PhysLockInfo: *converter = {LockGet, LockPut}; return ResultOk;
    case PhysBytes: *converter = {BytesGet, BytesPut}; return ResultOk;
  }
  return ErrUnknownPhysicalType;
}

}  // namespace

Result SelectConverter(uint16_t direction, const FieldDesc& physical, void** routine) {
  FieldConverter converter;
  // An error leaves *routine as it was; the test relies on ResultOk being zero.
  if (Result r = LogicalConverter(physical, &converter)) return r;
  *routine = direction == 0 ? reinterpret_cast<void*>(converter.get) : reinterpret_cast<void*>(converter.put);
  return ResultOk;
}

Result FieldFunctionsFor(const FieldDesc& physical, FieldFunctions* functions) {
  FieldConverter converter;
  if (Result r = LogicalConverter(physical, &converter)) return r;
  // Nothing in the entry is written until the type has been accepted. The physical pair is the
  // raw-byte one whatever the type.
  functions->physical = {BytesGet, BytesPut};
  functions->logical = converter;
  switch (physical.type) {
    case PhysNumeric:
    // The converter was chosen by the same IsIntegerNumeric test, so a numeric field's comparison
    // and its logical value form stay in step.
    case PhysFloat: functions->compare = IsIntegerNumeric(physical) ? IntegerTextCompare : FLOATCOMPARE; break;
    case PhysLogical: functions->compare = LogicalCompare; break;
    default: functions->compare = nullptr; break;
  }
  return ResultOk;
}
