// Header and field descriptor checks of a DBF file being opened.
#include "storage/dbf/dbf_header_check.h"

#include <cstring>

#include "abi/memo_ops.h"
#include "frame/ascii_text.h"

namespace dbf {
namespace {

// Turns the raw bytes of a DBF header into checked values, field records and a table level.
// CheckHeaderStart reads the fixed part, CountDescriptors finds how many descriptors follow, and
// CheckHeaderRest settles a starting level and language driver before DecodeFields walks the
// descriptors. The level is carried through these steps and adjusted by what each one finds. The
// order matters: the later steps index and divide by lengths that CheckHeaderStart has bounded,
// and field names are folded through the driver opened just before the walk.
void UpperInPlace(char* name) {
  for (; *name; ++name) *name = AsciiUpper(*name);
}

void SetLogicalAs(DbfField& f, uint16_t type, uint16_t size, uint16_t subtype = 0) {
  f.logicalType = type;
  f.logicalSize = size;
  f.logicalSubtype = subtype;
}

// The engine's view of a field: type, subtype, size. Text carries its NUL; a BLOB is reached
// through its own operations and takes no room in the logical record.
void SetLogical(DbfField& f) {
  switch (f.nativeType) {
    // The sum is made in int, so the widest field, 255, gives 256 and does not wrap in its 8-bit
    // width.
    case PhysCharacter: SetLogicalAs(f, LogText, static_cast<uint16_t>(f.width + 1)); break;
    case PhysLockInfo: SetLogicalAs(f, LogLockInfo, sizeof(LockInfoValue)); break;
    case PhysNumeric:
    case PhysFloat:
      // Decimals rule out the integer form whatever the width: a field of width 6 with 2 decimals
      // becomes a double.
      if (f.decimals == 0 && f.width <= kMaxInt16Digits)
        SetLogicalAs(f, LogInt16, sizeof(int16_t));
      else
        SetLogicalAs(f, LogFloat, sizeof(double));
      break;
    case PhysDate: SetLogicalAs(f, LogDate, sizeof(int32_t)); break;
    case PhysLogical: SetLogicalAs(f, LogBoolean, sizeof(uint16_t)); break;
    case PhysMemo: SetLogicalAs(f, LogBlob, 0, BlobMemo); break;
    case PhysOle: SetLogicalAs(f, LogBlob, 0, BlobOle); break;
    case PhysBinary: SetLogicalAs(f, LogBlob, 0, BlobBinary); break;
    default: SetLogicalAs(f, LogBytes, f.width); break;
  }
}

}  // namespace

Result CheckHeaderStart(const uint8_t* h, bool readOnlyRequest, HeaderStart* out) {
  HeaderStart s{};
  s.version = h[kVersion];
  s.foreignMemo = s.version == kVersionForeignMemo;
  // Version 0xF5 is exempt from the bit tests because its bits overlap them: 0xF5 & 0x70 is 0x70,
  // which would read as read-only, and 0xF5 & 0x88 is 0x80, which would read as the level-3 memo
  // kind.
  if (!s.foreignMemo && (s.version & kVersionFormatBits) != kVersionPlain) return ErrHeaderCorrupt;
  if (!s.foreignMemo && (s.version & kVersionReadOnlyBits)) {
    if (!readOnlyRequest) return ErrReadOnlyTable;
    s.readOnly = true;
  }
  s.memoKind = s.foreignMemo ? 0 : static_cast<uint8_t>(s.version & kMemoKindMask);
  s.recordCount = LoadLe32(h + kRecordCount);
  s.headerLength = LoadLe16(h + kHeaderLength);
  s.recordLength = LoadLe16(h + kRecordLength);
  s.cipherMark = h[kCipherMark];
  s.productionFlag = h[kProductionFlag];
  s.languageId = h[kLanguageId];
  uint8_t month = h[kMonth], day = h[kDay];
  // A header length of 32 or less must stop here, since CountDescriptors subtracts 32 from it in
  // unsigned arithmetic and would wrap to a huge count.
  if (s.headerLength <= kHeaderSize || month < 1 || month > 12 || day < 1 || day > 31) return ErrHeaderCorrupt;
  // The geometry the record window divides by and offsets from.
  if (s.recordLength == 0 || s.recordLength > kMaxRecordLength) return ErrHeaderCorrupt;
  if (s.recordCount >= kMaxRecordCount) return ErrHeaderCorrupt;
  // One byte beyond the end of the data must still be within the offset limit, which leaves room
  // for the end-of-file byte.
  if (DataEnd(s.recordCount, s.recordLength, s.headerLength) + 1 > kMaxFileOffset) return ErrHeaderCorrupt;
  *out = s;
  return 0;
}

uint16_t CountDescriptors(const uint8_t* header, uint32_t headerLength) {
  // The bound keeps the scan inside the image when no terminator is found. A length of 97 gives
  // (97 - 32) / 32 = 2 descriptors at most.
  uint32_t most = (headerLength - kHeaderSize) / kDescriptorSize;
  uint32_t n = 0;
  while (n < most && header[kHeaderSize + n * kDescriptorSize] != kDescriptorEnd) ++n;
  return static_cast<uint16_t>(n > UINT16_MAX ? UINT16_MAX : n);
}

uint16_t LevelForFieldCount(uint16_t fieldCount, uint16_t level) {
  // From 129 to 255 fields a level 3 becomes 4 and a higher one is kept; from 256 the result is
  // level 5 whatever came in.
  if (fieldCount > kMaxFieldsLevel3)
    return fieldCount <= kMaxFieldsLevel4 ? (level < kLevel4 ? kLevel4 : level) : kLevel5;
  return level;
}

// On entry table->level holds the level found so far. The table is written only after the last
// check, but fields are filled as the walk goes, so after an error their contents must not be
// used.
Result DecodeFields(const HeaderStart& start, const uint8_t* header, uint16_t fieldCount, const DecodeContext& ctx,
                    DbfField* fields, DecodedTable* table) {
  if (fieldCount == 0 || fieldCount > kMaxFields) return ErrHeaderCorrupt;
  const bool foreign = table->level == kLevelForeign;
  // Content of a level above 3, which a table with the level-3 memo form may not hold.
  bool wantsAbove3 = fieldCount > kMaxFieldsLevel3;
  bool hasBlob = false;
  uint16_t level = table->level;
  uint16_t lockFieldNo = 0, blobs = 0;
  uint32_t offset = 1, logicalSize = 0;  // the fields follow the delete flag
  for (uint16_t i = 0; i < fieldCount; ++i) {
    const uint8_t* d = header + kHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
    DbfField& f = fields[i];
    std::memset(&f, 0, sizeof f);
    size_t n = 0;
    // The name ends at the first NUL or space, so "AB CD" is read as "AB".
    while (n < kFieldNameSize && d[kFieldName + n] != 0 && d[kFieldName + n] != ' ') {
      f.name[n] = static_cast<char>(d[kFieldName + n]);
      ++n;
    }
    f.name[n] = 0;
    if (ctx.upperName)
      ctx.upperName(ctx.upperData, f.name);
    else
      UpperInPlace(f.name);
    f.letter = static_cast<char>(d[kFieldType]);
    f.width = d[kFieldWidth];
    f.decimals = d[kFieldDecimals];
    f.tagFlag = d[kFieldTagFlag];
    f.readMask = d[kFieldReadMask];
    f.changeMask = d[kFieldChangeMask];
    f.nativeType = TypeOfLetter(f.letter);
    switch (f.nativeType) {
      case PhysCharacter:
        // The lock field is recognised by its folded name, so this comparison has to come after
        // the upper-casing above.
        f.decimals = 0;
        // A lock field narrower or wider than its stamp is read as plain text.
        if (!foreign && std::strcmp(f.name, kLockFieldName) == 0 && f.width >= kMinLockFieldWidth &&
            f.width <= kMaxLockFieldWidth) {
          if (lockFieldNo) return ErrHeaderCorrupt;
          lockFieldNo = static_cast<uint16_t>(i + 1);
          f.nativeType = PhysLockInfo;
          wantsAbove3 = true;
          // Only level 3 is raised here; a foreign or higher level stays as it is.
          if (level == kLevel3) level = kLevel4;
        }
        break;
      case PhysNumeric:
      case PhysFloat:
        if (f.width == 0 || f.width > kMaxNumericWidth) return ErrHeaderCorrupt;
        if (f.decimals > f.width) f.decimals = f.width;
        if (f.nativeType == PhysFloat || f.width > kMaxNumericWidthLevel3) {
          wantsAbove3 = true;
          if (level == kLevel3) level = kLevel4;
        }
        break;
      case PhysDate:
        if (f.width != kDateWidth) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      case PhysLogical:
        if (f.width != kLogicalWidth) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      case PhysMemo:
      case PhysOle:
      case PhysBinary:
        if (f.width != kMemoReferenceSize) return ErrHeaderCorrupt;
        f.decimals = 0;
        if (start.foreignMemo && f.nativeType == PhysBinary) return ErrHeaderCorrupt;
        // A memo field in a table whose version names no memo form contradicts the header, so it
        // is refused.
        if (!start.foreignMemo && start.memoKind != kMemoKindDbt3 && start.memoKind != kMemoKindDbt4)
          return ErrHeaderCorrupt;
        // The memo file in the level-4 form is a level-4 feature.
        if (!start.foreignMemo && start.memoKind == kMemoKindDbt4 && level == kLevel3) level = kLevel4;
        if (f.nativeType == PhysBinary || (f.nativeType == PhysOle && level != kLevelForeign)) {
          wantsAbove3 = true;
          level = kLevel5;
        }
        hasBlob = true;
        ++blobs;
        break;
      case PhysBytes:
        if (!ctx.temporary || f.width == 0) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      default: return ErrHeaderCorrupt;
    }
    // The cast loses nothing in an accepted table: the final offset is checked against the record
    // length, which is at most 32768.
    f.offset = static_cast<uint16_t>(offset);
    offset += f.width;
    // This must follow the switch, which may have changed a character field to a lock field and
    // clamped the decimals.
    SetLogical(f);
    logicalSize += f.logicalSize;
  }
  if (logicalSize > kMaxLogicalRecordLevel4) {
    wantsAbove3 = true;
    level = kLevel5;
  }
  if (logicalSize > kMaxLogicalRecordSize) return ErrHeaderCorrupt;
  // The fields, and the cipher padding, must lie inside the record.
  uint32_t padding = start.cipherMark ? uint32_t{kCipherMarkBase} - start.cipherMark : 0;
  // offset is now 1 plus all widths. With fields ending at 21 and a cipher mark of 0xFC, the
  // padding is 0xFF - 0xFC = 3, so the record must be at least 24 bytes long. A longer record is
  // accepted.
  if (offset + padding > start.recordLength) return ErrHeaderCorrupt;
  if (start.cipherMark && (start.recordLength % kCipherWord != 0 || start.recordLength < kMinCipherRecord))
    return ErrHeaderCorrupt;
  MemoNeed memo = MemoNeed::None;
  if (hasBlob)
    memo = start.foreignMemo ? MemoNeed::Foreign : start.memoKind == kMemoKindDbt3 ? MemoNeed::Dbt3 : MemoNeed::Dbt4;
  // The test uses wantsAbove3 and not the level, because a production index or a language driver
  // alone raises the level to 4 and is allowed beside a level-3 memo file.
  if (memo == MemoNeed::Dbt3 && wantsAbove3) return ErrHeaderCorrupt;
  table->level = level;
  table->lockFieldNo = lockFieldNo;
  table->blobFieldCount = blobs;
  table->logicalRecordSize = static_cast<uint16_t>(logicalSize);
  table->memo = memo;
  return 0;
}

namespace {

struct UpperThrough {
  const LanguageServices* ld;
  uint32_t handle;
};

// Adapts the two-argument callback of DecodeContext to the driver service, which also needs the
// handle.
void UpperThroughDriver(void* data, char* name) {
  auto* u = static_cast<UpperThrough*>(data);
  u->ld->upperName(u->ld->data, u->handle, name);
}

}  // namespace

// For an enciphered table DecipherHeader must have run first, as it makes the descriptors readable
// and replaces the production flag and language id in start. *out is written only on success.
Result CheckHeaderRest(const HeaderStart& start, const uint8_t* header, uint16_t fieldCount, bool temporary,
                       const LanguageServices& ld, DbfField* fields, HeaderCheck* out) {
  HeaderCheck c{};
  c.table.level = kLevel3;
  if (start.productionFlag == 1) {
    c.table.level = kLevel4;
    c.hasProductionIndex = true;
  }
  c.table.level = LevelForFieldCount(fieldCount, c.table.level);
  if (start.languageId != 0) {
    uint32_t handle = 0;
    // A missing open service is treated like an unknown id, so foreign marks still pass and other
    // ids fail.
    Result r = ld.openById ? ld.openById(ld.data, start.languageId, &handle) : Result{ErrBadLanguageDriver};
    if (r == 0) {
      c.languageDriver = handle;
      if (c.table.level == kLevel3) c.table.level = kLevel4;
    } else if (IsForeignLanguageMark(start.languageId)) {
      c.table.level = kLevelForeign;
    } else {
      return r;
    }
  }
  UpperThrough upper{&ld, c.languageDriver};
  DecodeContext ctx;
  ctx.temporary = temporary;
  // Without an opened driver the context keeps its null callback and names are folded as ASCII.
  // The upper object is local, which suffices because the context is used only in the call below.
  if (c.languageDriver && ld.upperName) {
    ctx.upperName = UpperThroughDriver;
    ctx.upperData = &upper;
  }
  if (Result r = DecodeFields(start, header, fieldCount, ctx, fields, &c.table)) {
    // On failure the handle never reaches the caller, so it is closed here; on success the caller
    // receives it in out->languageDriver.
    if (c.languageDriver && ld.close) ld.close(ld.data, c.languageDriver);
    return r;
  }
  *out = c;
  return 0;
}

}  // namespace dbf
