#include "storage/index/index_header_check.h"

#include <cstring>

#include "abi/byte_order.h"
#include "frame/ascii_text.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"

namespace {

bool LooksLikeMdx(const uint8_t* p) {
  return p[mdx::kVersionByte] == mdx::kVersion && p[mdx::kTagCapacity] == mdx::kTagCapacityValue &&
         LoadLe16(p + mdx::kTagEntrySizeWord) == mdx::kTagEntrySize;
}

bool LooksLikeNdx(const uint8_t* p) {
  return LoadLe16(p + ndx::kKeyLength) != 0 && LoadLe16(p + ndx::kMaxKeys) != 0 &&
         LoadLe16(p + ndx::kEntrySizeField) != 0 && LoadLe32(p + ndx::kRootPage) != 0;
}

// Headers of index formats that look like neither: three probes over the first page.
bool IsOtherIndexFormat(const uint8_t* p, uint32_t fileSize) {
  if (LoadLe16(p + 0) == 6 && LoadLe16(p + 12) == static_cast<uint16_t>(LoadLe16(p + 14) + 8)) return true;
  if (p[15] == 1 && (p[14] & 0x96) == 0) return true;
  return p[15] == 0 && LoadLe32(p + 8) == fileSize && (p[14] & 0xF6) == 0;
}

// The name stored at offset 4 (up to its NUL, at most 16 bytes) against the table's name cut to
// the field's width.
bool NamesTable(const uint8_t* p, const char* tableName) {
  char stored[mdx::kTableNameSize + 1] = {};
  std::memcpy(stored, p + mdx::kTableName, mdx::kTableNameSize);
  char expected[mdx::kTableNameSize + 1] = {};
  std::strncpy(expected, tableName, mdx::kTableNameSize);
  return SameAsciiText(stored, expected);
}

}  // namespace

Result DetectIndexFormat(const uint8_t* page, uint32_t fileSize, IndexFormat* format) {
  *format = IndexFormat::Mdx;
  if (LooksLikeMdx(page)) return ResultOk;
  const uint8_t month = page[mdx::kCreationDate + 1];
  if (month >= 2 && month <= 11) return ResultOk;
  if (LooksLikeNdx(page)) {
    *format = IndexFormat::Ndx;
    return ResultOk;
  }
  if (IsOtherIndexFormat(page, fileSize)) return ErrUnknownIndexFormat;
  return ResultOk;
}

Result CheckMdxHeader(const uint8_t* page, uint32_t fileSize, bool checkIncomplete, uint8_t languageId,
                      const char* tableName, MdxGeometry* out) {
  *out = MdxGeometry{};
  if (page[mdx::kVersionByte] != mdx::kVersion) return ErrFileCorrupt;
  if (checkIncomplete && page[mdx::kIncompleteFlag]) return ErrIndexVersion;
  const uint8_t fileId = page[mdx::kLanguageId];
  if (languageId && fileId && languageId != fileId) return ErrIndexDamaged;
  const uint16_t pages = LoadLe16(page + mdx::kPagesPerBlock);
  if (pages < 1 || pages > mdx::kMaxPagesPerBlock || LoadLe16(page + mdx::kBlockSize) != pages * mdx::kPageSize)
    return ErrHeaderCorrupt;
  const bool production = page[mdx::kProductionFlag] != 0;
  if (production && tableName && !NamesTable(page, tableName)) return ErrHeaderCorrupt;
  if (page[mdx::kTagsInUse] > mdx::kMaxTags) return ErrHeaderCorrupt;
  if (fileSize < mdx::kHeaderBytes) return ErrFileCorrupt;
  out->pagesPerBlock = pages;
  out->blockSize = static_cast<uint16_t>(pages * mdx::kPageSize);
  out->tagsInUse = page[mdx::kTagsInUse];
  out->languageId = fileId;
  out->production = production;
  return ResultOk;
}
