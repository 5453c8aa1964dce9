/*
 * Turns the field descriptors given for a new table into CreateField entries, in one pass that
 * stops at the first bad field. For each descriptor MapType settles the physical type, width and
 * decimals, TakeName adds the checked upper-case name, and BuildCreateFields then compares that
 * name with the earlier ones and assigns the record offset. MapType has to run before TakeName,
 * because it clears the whole entry. The table's level decides the field count, the numeric width,
 * the record length and which types are accepted.
 */
#include "create/field_rules.h"

#include <cstring>

#include "abi/field_types.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "frame/name_check.h"
#include "storage/dbf/dbf_format.h"

namespace {

constexpr uint8_t kMaxCharacterWidth = 254;
constexpr uint8_t kBlobWidth = 10;
constexpr uint8_t kShortIntegerWidth = 4;  // logical 5: a 16-bit integer
constexpr uint8_t kLongIntegerWidth = 9;   // logical 6: a 32-bit integer

uint16_t MaxFields(uint16_t level) {
  return level == dbf::kLevel3   ? dbf::kMaxFieldsLevel3
         : level == dbf::kLevel4 ? dbf::kMaxFieldsLevel4
                                 : dbf::kMaxFields;
}
uint32_t MaxRecord(uint16_t level) { return level == dbf::kLevel5 ? 32767 : 4000; }

bool IsBlobType(uint16_t type) { return type == LogBlob || type == PhysMemo || type == PhysOle || type == PhysBinary; }

// Decimals of a number field: 0, or at most the width less 2.
bool DecimalsFit(uint16_t width, uint16_t decimals) { return decimals == 0 || (width >= 2 && decimals <= width - 2); }

void Assign(CreateField* f, uint16_t type, uint16_t width, uint16_t decimals = 0) {
  *f = CreateField{};
  // The reset above also wipes the name, so a name must be written after this call, as the lock
  // field's is.
  f->nativeType = type;
  f->width = static_cast<uint8_t>(width);
  f->decimals = static_cast<uint8_t>(decimals);
}

// The physical type, width and decimals a given field becomes.
Result MapType(const FieldDesc& g, const CreateFieldRules& rules, CreateField* f) {
  const uint16_t width = g.units1, decimals = g.units2;
  const bool level3 = rules.level == dbf::kLevel3;
  switch (g.type) {
    case LogText:
    case PhysCharacter:
      if (width < 1 || width > kMaxCharacterWidth) return ErrFieldTooWide;
      Assign(f, PhysCharacter, width);
      return 0;
    case LogDate:
    case PhysDate: Assign(f, PhysDate, dbf::kDateWidth); return 0;
    case LogBoolean:
    case PhysLogical: Assign(f, PhysLogical, dbf::kLogicalWidth); return 0;
    // The given width is ignored for integers, dates and logicals; each gets a fixed one.
    case LogInt16: Assign(f, PhysNumeric, kShortIntegerWidth); return 0;
    case LogInt32: Assign(f, PhysNumeric, kLongIntegerWidth); return 0;
    case LogFloat:
    case PhysNumeric: {
      const uint16_t most = level3 ? dbf::kMaxNumericWidthLevel3 : dbf::kMaxNumericWidth;
      if (width < 1 || width > most || !DecimalsFit(width, decimals)) return ErrFieldTooWide;
      Assign(f, PhysNumeric, width, decimals);
      return 0;
    }
    case PhysFloat:
      if (level3) return ErrUnknownPhysicalType;
      if (width < 1 || width > dbf::kMaxNumericWidth || !DecimalsFit(width, decimals)) return ErrFieldTooWide;
      Assign(f, PhysFloat, width, decimals);
      return 0;
    case LogBytes:
    case PhysBytes:
      if (!rules.temporary) return ErrUnknownPhysicalType;
      if (width < 1 || width > kMaxCharacterWidth) return ErrFieldTooWide;
      Assign(f, PhysBytes, width);
      return 0;
    case LogLockInfo:
    case PhysLockInfo:
      if (level3) return ErrUnknownPhysicalType;
      if (width < dbf::kMinLockFieldWidth || width > dbf::kMaxLockFieldWidth) return ErrFieldTooWide;
      Assign(f, PhysLockInfo, width);
      // The lock field always gets this fixed name, whatever the descriptor says, and
      // BuildCreateFields skips TakeName for it.
      std::strcpy(f->name, dbf::kLockFieldName);
      return 0;
    case LogBlob:
    case PhysMemo:
    case PhysOle:
    case PhysBinary: {
      const uint16_t sub = g.subtype;
      if (sub != 0 && sub != BlobMemo && sub != 23 && sub != BlobOle && sub != BlobBinary) return ErrFieldTooWide;
      // Either the type or the subtype can select OLE or binary, and OLE is tested first. A
      // LogBlob with subtype 0 becomes PhysMemo; a PhysMemo with subtype BlobOle becomes PhysOle.
      const uint16_t type = g.type == PhysOle || sub == BlobOle         ? PhysOle
                            : g.type == PhysBinary || sub == BlobBinary ? PhysBinary
                                                                        : PhysMemo;
      if (type != PhysMemo && rules.level != dbf::kLevel5) return ErrUnknownPhysicalType;
      // OLE and binary were refused for this level just above, so this line turns away subtype 23,
      // which from level 4 on gives a memo field.
      if (level3 && sub != 0 && sub != BlobMemo) return ErrUnknownPhysicalType;
      Assign(f, type, kBlobWidth);
      return 0;
    }
  }
  return ErrUnknownPhysicalType;
}

// The name of the given field, upper case and valid under the table's language driver.
Result TakeName(const FieldDesc& g, uint32_t ld, CreateField* f) {
  // A name that fills the descriptor's array has no NUL, hence the bounded length. kMaxShortName
  // must leave room for the NUL in the 11 bytes of CreateField's name.
  const size_t length = strnlen(g.name, sizeof g.name);
  if (length < 1 || length > kMaxShortName) return ErrFieldTooWide;
  std::memcpy(f->name, g.name, length);
  f->name[length] = 0;
  EngineLdUpperName(ld, f->name);
  char ldName[40] = {};
  if (ld) EngineLdGetName(ld, ldName);
  // The name check needs the current driver; without one every name is refused.
  if (!g_driver.current || CheckName(g_driver.current, f->name, nullptr, NameKindShort, ldName) != 0)
    return ErrFieldTooWide;
  return 0;
}

}  // namespace

Result BuildCreateFields(const FieldDesc* given, uint16_t count, const CreateFieldRules& rules, CreateField* out,
                         bool* hasBlobs, uint16_t* failed) {
  *hasBlobs = false;
  *failed = 0;
  if (count < 1 || count > MaxFields(rules.level) || !given) return ErrTooManyFields;
  // Byte 0 of the record is the delete flag. Fields of widths 10 and 8 get offsets 1 and 11, and
  // offset ends at 19.
  uint32_t offset = 1;
  for (uint16_t i = 0; i < count; ++i) {
    const FieldDesc& g = given[i];
    CreateField& f = out[i];
    *failed = i;
    if (g.subtype != 0 && !IsBlobType(g.type)) return ErrFieldTooWide;
    if (Result r = MapType(g, rules, &f)) return r;
    if (f.nativeType != PhysLockInfo)
      if (Result r = TakeName(g, rules.langDriver, &f)) return r;
    // The lock field's fixed name takes part as well, so a second lock field fails as a repeated
    // name.
    for (uint16_t j = 0; j < i; ++j)
      if (EngineLdCompareNames(rules.langDriver, out[j].name, f.name) == 0) return ErrFieldTooWide;
    f.offset = static_cast<uint16_t>(offset);
    offset += f.width;
    // Less 1 because the delete flag does not count towards the limit. Testing after each field
    // also keeps the next offset at 32768 or below, so it fits 16 bits.
    if (offset - 1 > MaxRecord(rules.level)) return ErrRecordTooLong;
    *hasBlobs = *hasBlobs || f.nativeType == PhysMemo || f.nativeType == PhysOle || f.nativeType == PhysBinary;
  }
  return 0;
}
