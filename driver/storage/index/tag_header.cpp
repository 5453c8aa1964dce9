/*
 * Turns the header bytes of an MDX or NDX tag into a checked TagGeometry and moves headers between
 * the file and the tag's image in memory, past the block cache. ReadTagHeader delivers a
 * deciphered image, CheckTagCipher must pass before the format's check means anything, and only
 * then are the fields used. The update counter links programs sharing the file: each header or
 * counter write raises it, and RefreshIfChanged rereads the header when the file's byte differs
 * from the image. The image in IndexTag stays plain; only a copy is enciphered for writing.
 */
#include "storage/index/tag_header.h"

#include <cstring>

#include "abi/byte_order.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "storage/index/index_file.h"
#include "storage/index/ndx_format.h"

namespace {

constexpr uint16_t kMinKeysPerNode = 2;

// A language driver id of the tag against the table's and the file's (0: not known).
bool ForeignLanguage(uint8_t tagId, uint8_t tableId, uint8_t fileId) {
  // A zero on either side switches that comparison off. Tag 5 with table 5 and file 7 is foreign;
  // tag 5 with table 0 and file 5 is not.
  return tagId && ((tableId && tagId != tableId) || (fileId && tagId != fileId));
}

// Copies the whole field and forces its last byte to NUL, so a text that fills the field loses its
// last character instead of running on.
void CopyText(char* out, const uint8_t* field, size_t size) {
  std::memcpy(out, field, size);
  out[size - 1] = '\0';
}

// The rules both formats share: key length, keys per node, entry size and the node's room.
bool GeometryHolds(const TagGeometry& g, uint16_t keyOffset, uint16_t firstEntry, uint32_t nodeSize) {
  // keyOffset is what precedes the key in an entry, 4 bytes in MDX and 8 in NDX; the final 4 bytes
  // are the trailing pointer. For an NDX node with 20-byte entries, 25 keys need 4 + 500 + 4 = 508
  // of 512 bytes, and 26 would need 528. The product is unsigned 32-bit, which holds even 65535 *
  // 65535 without wrapping.
  return g.keyLength >= 1 && g.keyLength <= kMaxKeyLength && g.maxKeys >= kMinKeysPerNode &&
         g.entrySize >= g.keyLength + keyOffset && g.rootPage != 0 &&
         firstEntry + static_cast<uint32_t>(g.maxKeys) * g.entrySize + 4 <= nodeSize;
}

// An NDX header's first 24 bytes are laid out as those of an MDX tag header.
static_assert(ndx::kRootPage == mdx::kTagRootPage && ndx::kKeyType == mdx::kTagKeyType &&
              ndx::kLanguageId == mdx::kTagLanguageId && ndx::kKeyLength == mdx::kTagKeyLength &&
              ndx::kMaxKeys == mdx::kTagMaxKeys && ndx::kNumericFlag == mdx::kTagDateFlag &&
              ndx::kEntrySizeField == mdx::kTagEntrySizeField && ndx::kUpdateCounter == mdx::kTagUpdateCounter &&
              ndx::kEnciphered == mdx::kTagEnciphered && ndx::kRebuild == mdx::kTagRebuild &&
              ndx::kUnique == mdx::kTagUnique && ndx::kKeyExpression == mdx::kTagKeyExpression);

// What both formats' headers hold at the same places.
TagGeometry SharedFields(const uint8_t* h) {
  // Zeroed first, so an NDX tag comes out ascending and without a FOR condition, as its check sets
  // neither.
  TagGeometry g{};
  g.rootPage = LoadLe32(h + mdx::kTagRootPage);
  g.keyLength = LoadLe16(h + mdx::kTagKeyLength);
  g.maxKeys = LoadLe16(h + mdx::kTagMaxKeys);
  g.entrySize = LoadLe16(h + mdx::kTagEntrySizeField);
  g.dateNumeric = LoadLe16(h + mdx::kTagDateFlag) != 0;
  g.keyTypeLetter = static_cast<char>(h[mdx::kTagKeyType]);
  g.unique = h[mdx::kTagUnique] != 0;
  g.enciphered = h[mdx::kTagEnciphered] != 0;
  g.languageId = h[mdx::kTagLanguageId];
  return g;
}

// The update counter sits at the same byte in both formats' headers.
constexpr uint32_t kCounterOffset = mdx::kTagUpdateCounter;

uint32_t HeaderWriteSize(const IndexTag* t) {
  // Sizes differ so that a write covers the enciphered range of an NDX header, yet in a one-page
  // MDX block does not spill into the next block.
  if (!t->isMdx) return t->file->enciphered ? ndx::kCipheredHeaderSize : ndx::kHeaderSize;
  return t->layout.blockSize < mdx::kTagHeaderSize ? mdx::kTagHeaderUpkeepSize : mdx::kTagHeaderSize;
}

}  // namespace

// out is filled before the first test, so it holds the fields even when a code is returned. The
// order matters to RereadTagHeader: ErrIndexVersion comes only after geometry and key lengths have
// passed, so the sizes can still be compared.
Result CheckMdxTagHeader(const uint8_t* h, uint16_t blockSize, uint8_t tableLanguageId, uint8_t fileLanguageId,
                         TagGeometry* out) {
  TagGeometry g = SharedFields(h);
  g.descending = (h[mdx::kTagOptions] & mdx::kOptionDescending) != 0;
  g.hasFor = h[mdx::kTagForFlag] != 0;
  CopyText(g.keyExpression, h + mdx::kTagKeyExpression, sizeof g.keyExpression);
  CopyText(g.forExpression, h + mdx::kTagForExpression, sizeof g.forExpression);
  *out = g;
  if (!GeometryHolds(g, 4, mdx::kNodeFirstEntry, blockSize)) return ErrHeaderCorrupt;
  if (g.hasFor && blockSize < mdx::kTagHeaderSize) return ErrHeaderCorrupt;
  if (g.dateNumeric && g.keyLength != 8) return ErrHeaderCorrupt;
  // An N or F tag thus has either 8-byte keys with the date flag set or 12-byte keys without it.
  if ((g.keyTypeLetter == 'N' || g.keyTypeLetter == 'F') && !g.dateNumeric && g.keyLength != 12)
    return ErrHeaderCorrupt;
  if (g.keyTypeLetter == 'D' && g.keyLength != 8) return ErrHeaderCorrupt;
  if (h[mdx::kTagRebuild]) return ErrIndexVersion;
  if (ForeignLanguage(g.languageId, tableLanguageId, fileLanguageId)) return ErrIndexDamaged;
  return ResultOk;
}

// Unlike the MDX check, no key length follows from the type letter; only the numeric flag demands
// 8 bytes. The file has no language id of its own to compare, hence the 0.
Result CheckNdxHeader(const uint8_t* h, uint8_t tableLanguageId, TagGeometry* out) {
  TagGeometry g = SharedFields(h);
  CopyText(g.keyExpression, h + ndx::kKeyExpression, ndx::kKeyExpressionSize);
  *out = g;
  if (!GeometryHolds(g, ndx::kEntryKey, ndx::kNodeFirstEntry, ndx::kPageSize)) return ErrHeaderCorrupt;
  if (g.dateNumeric && g.keyLength != 8) return ErrHeaderCorrupt;
  if (h[ndx::kRebuild]) return ErrIndexVersion;
  if (ForeignLanguage(g.languageId, tableLanguageId, 0)) return ErrIndexDamaged;
  return ResultOk;
}

Result ReadTagHeader(IndexFile* f, uint32_t page, bool isMdx, uint8_t* image) {
  const uint32_t size = isMdx ? mdx::kTagHeaderSize : f->enciphered ? ndx::kCipheredHeaderSize : ndx::kHeaderSize;
  // The image must have room for an MDX header even when an NDX one is read, because all of it is
  // cleared.
  std::memset(image, 0, mdx::kTagHeaderSize);
  uint32_t done = 0;
  if (ReadPagesDirect(f, page, 0, image, size, &done) != 0) return ErrReadFailed;
  // With 512-byte blocks the last header of a file may yield only 512 of the 1024 bytes asked for,
  // and that is enough.
  const uint32_t needed = isMdx && f->blockSize < mdx::kTagHeaderSize ? f->blockSize : size;
  if (done < needed) return ErrReadFailed;
  // What follows a one-page block is another block.
  if (needed < size) std::memset(image + needed, 0, size - needed);
  // A header enciphered under a key the file was not opened with stays as it is: it fails the
  // cipher check of its opener.
  if (image[mdx::kTagEnciphered]) DecipherTagHeader(f, image);
  return ResultOk;
}

Result CheckTagCipher(const IndexFile* f, const uint8_t* header) {
  // Both sides are reduced to true or false first, so only being enciphered counts, not the byte's
  // value.
  return (header[mdx::kTagEnciphered] != 0) == (f->enciphered != 0) ? Result{ResultOk} : Result{ErrIndexDamaged};
}

Result RereadTagHeader(IndexTag* t) {
  IndexFile* f = t->file;
  // Done even when the image is kept below, as cached nodes may be stale too.
  DropCachedBlocks(f);
  // Changes of this object not written yet are newer than the file's header.
  if (t->headerDirty) return ResultOk;
  uint8_t image[mdx::kTagHeaderSize];
  if (ReadTagHeader(f, t->headerPage, t->isMdx, image) != 0) return ReportIndexError(f, ErrReadFailed);
  TagGeometry g{};
  Result r = CheckTagCipher(f, image);
  // Zero language ids skip that comparison.
  if (r == 0) r = t->isMdx ? CheckMdxTagHeader(image, t->layout.blockSize, 0, 0, &g) : CheckNdxHeader(image, 0, &g);
  // A tag marked out of date since it was opened stays open, and takes no keys from now on.
  const bool outOfDate = r == ErrIndexVersion;
  if (outOfDate) r = 0;
  // Key length, entry size and key limit must match the layout taken earlier. The root page may
  // differ, and the new one arrives with the image.
  if (r || g.keyLength != t->layout.keyLength || g.entrySize != t->layout.entrySize || g.maxKeys != t->layout.maxKeys)
    return ReportIndexError(f, r ? r : Result{ErrHeaderCorrupt});
  if (outOfDate) StoreLe16(t->desc + kIndexDescOutOfDate, 1);
  // Replaced only after every check, so a failed reread leaves the old image whole.
  std::memcpy(t->header, image, sizeof image);
  t->headerDirty = 0;
  return ResultOk;
}

Result ReadUpdateCounterByte(IndexTag* t, uint8_t* counter) {
  uint32_t done = 0;
  if (ReadPagesDirect(t->file, t->headerPage, kCounterOffset, counter, 1, &done) != 0 || done != 1)
    return ReportIndexError(t->file, ErrReadFailed);
  return ResultOk;
}

Result RefreshIfChanged(IndexTag* t) {
  uint8_t counter = 0;
  if (Result r = ReadUpdateCounterByte(t, &counter)) return r;
  // Tests for any difference, not for a larger value, since the byte wraps from 255 to 0.
  if (counter == t->header[kCounterOffset]) return ResultOk;
  return RereadTagHeader(t);
}

Result WriteTagHeader(IndexTag* t) {
  IndexFile* f = t->file;
  uint8_t& counter = t->header[kCounterOffset];
  // Raised in the tag's image before the copy is made, so file and image agree after the write and
  // this program's own change does not cause a reread.
  ++counter;
  uint8_t image[mdx::kTagHeaderSize];
  std::memcpy(image, t->header, sizeof image);
  EncipherTagHeader(f, image);
  const Result r = WriteBlocksDirect(f, t->headerPage, image, HeaderWriteSize(t));
  cipher::Wipe(image, sizeof image);
  if (r != 0) {
    // Taken back so that the image still matches the counter last known to be in the file;
    // headerDirty stays set for another try.
    --counter;
    return ErrWriteFailed;
  }
  t->headerDirty = 0;
  return ResultOk;
}

// Leaves headerDirty alone: other changes in the image still need WriteTagHeader. The byte lies
// ahead of the enciphered part, so it is written as it is.
Result WriteUpdateCounter(IndexTag* t) {
  uint8_t& counter = t->header[kCounterOffset];
  ++counter;
  if (WritePagesDirect(t->file, t->headerPage, kCounterOffset, &counter, 1) != 0) {
    --counter;
    return ErrWriteFailed;
  }
  return ResultOk;
}
