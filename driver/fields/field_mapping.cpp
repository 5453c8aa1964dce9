/*
 * Translates field descriptors between the physical and the engine's logical types. Each direction
 * first works out a small form by value and touches the caller's descriptors only after that has
 * succeeded. Slot 10 and direction 0 of slot 22 share the same physical-to-logical table, so both
 * report the same logical type for a field. The reverse direction is not an exact inverse, because
 * several logical types are stored as NUMERIC.
 */
#include "fields/field_mapping.h"

#include "abi/capability_records.h"
#include "fields/field_convert.h"
#include "frame/create_defaults.h"

namespace {

constexpr uint16_t kMaxNumericWidth = 20;
// A NUMERIC or FLOAT field narrower than this, without decimals, reads as a 16-bit integer.
constexpr uint16_t kInt16WidthLimit = 5;
// Stored width of memo, OLE and binary fields: the block number as text.
constexpr uint16_t kBlobFieldWidth = 10;

struct LogicalForm {
  uint16_t type;
  uint16_t subtype;
  bool keepLength;  // BLOBs: the logical length is left as it is
  uint16_t length;
};

Result LogicalFormOf(const FieldDesc& physical, LogicalForm* form) {
  const uint16_t width = physical.units1;
  switch (physical.type) {
    // One byte more than the field for the terminator CharGet writes: a width of 254 gives a
    // logical length of 255.
    case PhysCharacter: *form = {LogText, 0, false, static_cast<uint16_t>(width + 1)}; return 0;
    case PhysNumeric:
    case PhysFloat:
      if (width > kMaxNumericWidth) return ErrFieldTooWide;
      // Four characters hold at most 9999, which fits 16 bits; five could hold 99999, which does
      // not. Any decimals also force the float form.
      if (physical.units2 == 0 && width < kInt16WidthLimit)
        *form = {LogInt16, 0, false, 2};
      else
        *form = {LogFloat, 0, false, 8};
      return 0;
    case PhysMemo: *form = {LogBlob, BlobMemo, true, 0}; return 0;
    case PhysLogical: *form = {LogBoolean, 0, false, 2}; return 0;
    case PhysDate: *form = {LogDate, 0, false, 4}; return 0;
    case PhysLockInfo: *form = {LogLockInfo, 0, false, 23}; return 0;
    case PhysOle: *form = {LogBlob, BlobOle, true, 0}; return 0;
    case PhysBinary: *form = {LogBlob, BlobBinary, true, 0}; return 0;
    case PhysBytes: *form = {LogBytes, 0, false, width}; return 0;
  }
  return ErrUnknownPhysicalType;
}

void ApplyLogicalForm(const LogicalForm& form, FieldDesc* logical) {
  logical->type = form.type;
  logical->subtype = form.subtype;
  // BLOB forms carry a length of 0 only as a filler, so keepLength must stop it from overwriting
  // the descriptor.
  if (!form.keepLength) logical->length = form.length;
}

struct PhysicalForm {
  uint16_t type;
  uint16_t width;
  uint16_t decimals;
};

// tableLevel 0 stands for the configured default level; only BLOBs depend on the level.
Result PhysicalFormOf(const FieldDesc& logical, bool refuseRawBytes, uint16_t tableLevel, PhysicalForm* form) {
  switch (logical.type) {
    case LogText: *form = {PhysCharacter, logical.units1, 0}; return 0;
    case LogDate: *form = {PhysDate, 8, 0}; return 0;
    case LogBlob: {
      // OLE and binary fields exist only at level 5; elsewhere every BLOB is a memo.
      const int32_t level = tableLevel ? tableLevel : ConfiguredCreateValue("LEVEL", kDefaultTableLevel);
      // Two logical subtypes lead to each of these physical types, while LogicalFormOf gives back
      // only BlobOle or BlobBinary.
      if (level == 5 && (logical.subtype == BlobOleAlt || logical.subtype == BlobOle))
        *form = {PhysOle, kBlobFieldWidth, 0};
      else if (level == 5 && (logical.subtype == BlobBinaryAlt || logical.subtype == BlobBinary))
        *form = {PhysBinary, kBlobFieldWidth, 0};
      else
        *form = {PhysMemo, kBlobFieldWidth, 0};
      return 0;
    }
    case LogBoolean: *form = {PhysLogical, 1, 0}; return 0;
    case LogInt16:
    // Six characters hold the longest 16-bit value, -32768. Mapped back, a width of 6 gives
    // LogFloat.
    case LogInt16Alt: *form = {PhysNumeric, 6, 0}; return 0;
    case LogInt32:
    // Eleven characters hold the longest 32-bit value, -2147483648.
    case LogInt32Alt: *form = {PhysNumeric, 11, 0}; return 0;
    case LogFloat:
    case LogFloatAlt: *form = {PhysNumeric, 20, 4}; return 0;
    case LogBytes:
      if (refuseRawBytes) return ErrNotSupported;
      *form = {PhysBytes, logical.units1, 0};
      return 0;
    case LogLockInfo: *form = {PhysLockInfo, 24, 0}; return 0;
  }
  return ErrNotSupported;
}

// Memo, OLE, binary, logical and date fields have a fixed length whatever units1 says; other types
// take their width as the length.
uint16_t PhysicalLength(const FieldDesc& physical) {
  switch (physical.type) {
    case PhysMemo:
    case PhysOle:
    case PhysBinary: return kBlobFieldWidth;
    case PhysLogical: return 1;
    case PhysDate: return 8;
  }
  return physical.units1;
}

}  // namespace

Result SelectTranslation(DriverObject*, uint16_t direction, const FieldDesc* physical, FieldDesc* logical,
                         void** routine) {
  if (!physical || !logical || !routine) return ErrInvalidParameter;
  LogicalForm form;
  if (Result rc = LogicalFormOf(*physical, &form)) return rc;
  ApplyLogicalForm(form, logical);
  // LogicalConverter accepts the same types and widths as LogicalFormOf. A type added to only one
  // of them would fail here after the logical descriptor had already been changed.
  return SelectConverter(direction, *physical, routine);
}

Result MapFieldDesc(DriverObject*, uint16_t direction, FieldDesc* physical, FieldDesc* logical, uint16_t,
                    uint16_t refuseRawBytes, uint16_t tableLevel) {
  if (!physical || !logical) return ErrInvalidParameter;
  // Only the physical descriptor's type, subtype, units and length are set; its name, number,
  // offset and rights stay as the caller left them.
  if (direction) {
    PhysicalForm form;
    if (Result rc = PhysicalFormOf(*logical, refuseRawBytes != 0, tableLevel, &form)) return rc;
    physical->type = form.type;
    physical->subtype = 0;
    physical->units1 = form.width;
    physical->units2 = form.decimals;
    physical->length = form.width;
    return 0;
  }
  LogicalForm form;
  if (Result rc = LogicalFormOf(*physical, &form)) return rc;
  logical->units1 = physical->units1;
  logical->units2 = physical->units2;
  ApplyLogicalForm(form, logical);
  // The one change made to the physical descriptor in this direction; units1 keeps its value even
  // where the length is fixed by type.
  physical->length = PhysicalLength(*physical);
  return 0;
}
