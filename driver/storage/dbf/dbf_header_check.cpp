// Header and field descriptor checks of a DBF file being opened.
#include "storage/dbf/dbf_header_check.h"

#include <cstring>

namespace dbf {
namespace {

constexpr uint32_t kMaxLogicalRecordSize = 0xFFFF;

void AsciiUpper(char* name) {
  for (; *name; ++name)
    if (*name >= 'a' && *name <= 'z') *name = static_cast<char>(*name - 32);
}

// The engine's view of a field: type, subtype, size.
void SetLogical(DbfField& f) {
  f.logicalSubtype = 0;
  switch (f.nativeType) {
    case PhysCharacter: f.logicalType = 1; f.logicalSize = static_cast<uint16_t>(f.width + 1); break;
    case PhysLockInfo: f.logicalType = 16; f.logicalSize = 23; break;
    case PhysNumeric:
    case PhysFloat:
      if (f.decimals == 0 && f.width < 5) {
        f.logicalType = 5;
        f.logicalSize = 2;
      } else {
        f.logicalType = 7;
        f.logicalSize = 8;
      }
      break;
    case PhysDate: f.logicalType = 2; f.logicalSize = 4; break;
    case PhysLogical: f.logicalType = 4; f.logicalSize = 2; break;
    case PhysMemo: f.logicalType = 3; f.logicalSubtype = 22; f.logicalSize = 0; break;
    case PhysOle: f.logicalType = 3; f.logicalSubtype = 27; f.logicalSize = 0; break;
    case PhysBinary: f.logicalType = 3; f.logicalSubtype = 28; f.logicalSize = 0; break;
    default: f.logicalType = 9; f.logicalSize = f.width; break;
  }
}

}  // namespace

Result CheckHeaderStart(const uint8_t* h, bool readOnlyRequest, HeaderStart* out) {
  HeaderStart s{};
  s.version = h[kVersion];
  s.foreignMemo = s.version == kVersionForeignMemo;
  if (!s.foreignMemo && (s.version & 0x07) != 3) return ErrHeaderCorrupt;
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
  if (s.headerLength <= kHeaderSize || month < 1 || month > 12 || day < 1 || day > 31) return ErrHeaderCorrupt;
  // The geometry the record window divides by and offsets from.
  if (s.recordLength == 0 || s.recordLength > kMaxRecordLength) return ErrHeaderCorrupt;
  if (s.recordCount >= kMaxRecordCount) return ErrHeaderCorrupt;
  if (DataEnd(s.recordCount, s.recordLength, s.headerLength) + 1 > 0xFFFFFFFFull) return ErrHeaderCorrupt;
  *out = s;
  return 0;
}

uint16_t CountDescriptors(const uint8_t* header, uint32_t headerLength) {
  uint32_t most = (headerLength - kHeaderSize) / kDescriptorSize;
  uint32_t n = 0;
  while (n < most && header[kHeaderSize + n * kDescriptorSize] != kDescriptorEnd) ++n;
  return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

uint16_t LevelForFieldCount(uint16_t fieldCount, uint16_t level) {
  if (fieldCount > 128) return fieldCount < 256 ? (level < kLevel4 ? kLevel4 : level) : kLevel5;
  return level;
}

Result DecodeFields(const HeaderStart& start, const uint8_t* header, uint16_t fieldCount, const DecodeContext& ctx,
                    DbfField* fields, DecodedTable* table) {
  if (fieldCount == 0 || fieldCount > kMaxFields) return ErrHeaderCorrupt;
  const bool foreign = table->level == kLevelForeign;
  // Content of a level above 3, which a table with the level-3 memo form may not hold.
  bool wantsAbove3 = fieldCount > 128;
  bool hasBlob = false;
  uint16_t level = table->level;
  uint16_t lockFieldNo = 0, blobs = 0;
  uint32_t offset = 1, logicalSize = 0;
  for (uint16_t i = 0; i < fieldCount; ++i) {
    const uint8_t* d = header + kHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
    DbfField& f = fields[i];
    std::memset(&f, 0, sizeof f);
    size_t n = 0;
    while (n < kFieldNameSize && d[kFieldName + n] != 0 && d[kFieldName + n] != ' ') {
      f.name[n] = static_cast<char>(d[kFieldName + n]);
      ++n;
    }
    f.name[n] = 0;
    if (ctx.upperName)
      ctx.upperName(ctx.upperData, f.name);
    else
      AsciiUpper(f.name);
    f.letter = static_cast<char>(d[kFieldType]);
    f.width = d[kFieldWidth];
    f.decimals = d[kFieldDecimals];
    f.tagFlag = d[kFieldTagFlag];
    f.readMask = d[kFieldReadMask];
    f.changeMask = d[kFieldChangeMask];
    switch (f.letter) {
      case 'C':
        f.nativeType = PhysCharacter;
        f.decimals = 0;
        // A lock field narrower or wider than its stamp is read as plain text.
        if (!foreign && std::strcmp(f.name, kLockFieldName) == 0 && f.width >= 8 && f.width <= 24) {
          if (lockFieldNo) return ErrHeaderCorrupt;
          lockFieldNo = static_cast<uint16_t>(i + 1);
          f.nativeType = PhysLockInfo;
          wantsAbove3 = true;
          if (level == kLevel3) level = kLevel4;
        }
        break;
      case 'N':
      case 'F':
        f.nativeType = f.letter == 'N' ? PhysNumeric : PhysFloat;
        if (f.width == 0 || f.width > 20) return ErrHeaderCorrupt;
        if (f.decimals > f.width) f.decimals = f.width;
        if (f.letter == 'F' || f.width == 20) {
          wantsAbove3 = true;
          if (level == kLevel3) level = kLevel4;
        }
        break;
      case 'D':
        f.nativeType = PhysDate;
        if (f.width != 8) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      case 'L':
        f.nativeType = PhysLogical;
        if (f.width != 1) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      case 'M':
      case 'G':
      case 'B':
        f.nativeType = f.letter == 'M' ? PhysMemo : f.letter == 'G' ? PhysOle : PhysBinary;
        if (f.width != 10) return ErrHeaderCorrupt;
        f.decimals = 0;
        if (start.foreignMemo && f.letter == 'B') return ErrHeaderCorrupt;
        if (!start.foreignMemo && start.memoKind != kMemoKindDbt3 && start.memoKind != kMemoKindDbt4)
          return ErrHeaderCorrupt;
        // The memo file in the level-4 form is a level-4 feature.
        if (!start.foreignMemo && start.memoKind == kMemoKindDbt4 && level == kLevel3) level = kLevel4;
        if (f.letter == 'B' || (f.letter == 'G' && level != kLevelForeign)) {
          wantsAbove3 = true;
          level = kLevel5;
        }
        hasBlob = true;
        ++blobs;
        break;
      case 'X':
        f.nativeType = PhysBytes;
        if (!ctx.temporary || f.width == 0) return ErrHeaderCorrupt;
        f.decimals = 0;
        break;
      default:
        return ErrHeaderCorrupt;
    }
    f.offset = static_cast<uint16_t>(offset);
    offset += f.width;
    SetLogical(f);
    logicalSize += f.logicalSize;
  }
  if (logicalSize > 4000) {
    wantsAbove3 = true;
    level = kLevel5;
  }
  if (logicalSize > kMaxLogicalRecordSize) return ErrHeaderCorrupt;
  // The fields, and the cipher padding, must lie inside the record.
  uint32_t padding = start.cipherMark ? 0xFFu - start.cipherMark : 0;
  if (offset + padding > start.recordLength) return ErrHeaderCorrupt;
  if (start.cipherMark && (start.recordLength % 4 != 0 || start.recordLength < 16)) return ErrHeaderCorrupt;
  MemoNeed memo = MemoNeed::None;
  if (hasBlob) memo = start.foreignMemo ? MemoNeed::Foreign : start.memoKind == kMemoKindDbt3 ? MemoNeed::Dbt3 : MemoNeed::Dbt4;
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

void UpperThroughDriver(void* data, char* name) {
  auto* u = static_cast<UpperThrough*>(data);
  u->ld->upperName(u->ld->data, u->handle, name);
}

}  // namespace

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
  if (c.languageDriver && ld.upperName) {
    ctx.upperName = UpperThroughDriver;
    ctx.upperData = &upper;
  }
  if (Result r = DecodeFields(start, header, fieldCount, ctx, fields, &c.table)) {
    if (c.languageDriver && ld.close) ld.close(ld.data, c.languageDriver);
    return r;
  }
  *out = c;
  return 0;
}

}  // namespace dbf
