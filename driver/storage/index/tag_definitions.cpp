// The tag definitions of an MDX or NDX file, and the files the readers work on.
#include "storage/index/tag_definitions.h"

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "abi/open_modes.h"
#include "cipher/table_cipher.h"
#include "engine/binding.h"
#include "engine/error_report.h"
#include "storage/index/index_header_check.h"
#include "storage/index/mdx_format.h"
#include "storage/index/ndx_format.h"
#include "storage/index/tag_definitions_internal.h"

namespace tagdefs {

// A handle whose size query fails stays in handle_ and is closed by the destructor. ErrCannotOpen
// from either step comes back as ErrIndexNotFound; other codes pass unchanged.
Result SourceFile::Open(const char* path) {
  Result r = EngineFileOpenReadOnly(path, kFileModeExclusive, &handle_, 0);
  if (r == 0) r = EngineFileGetSize(handle_, &source_.size);
  if (r == ErrCannotOpen) r = ErrIndexNotFound;
  return r;
}

SourceFile::~SourceFile() {
  if (handle_) EngineFileClose(handle_);
}

// The context is the SourceFile itself, stored in source_ at construction, so the object must stay
// at its address while its source is in use. A seek that lands elsewhere or a read that comes up
// short fails, so callers never work on a partly filled buffer.
Result SourceFile::Read(void* context, uint32_t position, uint8_t* buffer, uint32_t count) {
  auto* f = static_cast<SourceFile*>(context);
  uint32_t at = 0, done = 0;
  if (EngineFileSeek(f->handle_, position, kSeekFromStart, &at) != 0 || at != position) return ErrReadFailed;
  if (EngineFileReadCount(f->handle_, buffer, count, &done) != 0 || done != count) return ErrReadFailed;
  return 0;
}

}  // namespace tagdefs

namespace {

using tagdefs::PutDescPath;
using tagdefs::PutDescText;

Result ReadFrom(const ByteSource& s, uint64_t position, uint8_t* buffer, uint32_t count) {
  // The sum is taken in 64 bits: in 32 bits, position 0xFFFFFE00 plus 1024 would wrap to 512 and
  // pass. Once it passes, the position fits the 32-bit argument below.
  if (position + count > s.size) return ErrReadFailed;
  return s.read(s.context, static_cast<uint32_t>(position), buffer, count);
}

// A protected table's tag header holds its expression part enciphered (a flag says so): with
// the table's key it is deciphered in place; without one the header cannot be read.
Result Decipher(uint8_t* header, const uint8_t* key) {
  // A plain header succeeds with or without a key. NDX headers come through here too, as their
  // flag and expression sit at the MDX offsets.
  if (!header[mdx::kTagEnciphered]) return 0;
  if (!key) return ErrFileCorrupt;
  return cipher::Decipher(header + mdx::kTagKeyExpression, mdx::kTagCipheredSize, key);
}

// One description from an NDX header.
Result DescribeNdx(const uint8_t* header, const char* path, uint8_t* d) {
  // Expects the header already deciphered. Fields not set here, such as the tag name and the
  // descending flag, keep the zeros the caller filled in.
  if (!PutDescPath(d, path)) return ErrInvalidFileName;
  if (!PutDescText(d + kIndexDescKeyExpression, kIndexDescExpressionSize, header + ndx::kKeyExpression,
                   ndx::kKeyExpressionSize, false))
    return ErrFileCorrupt;
  StoreLe16(d + kIndexDescUnique, header[ndx::kUnique] ? 1 : 0);
  StoreLe16(d + kIndexDescExpressionKey, 1);
  StoreLe16(d + kIndexDescBlockSize, static_cast<uint16_t>(ndx::kPageSize));
  return 0;
}

// Where a tag header of an MDX file with pagesPerBlock-page blocks may lie: on a block after
// the header pages, with its bytes inside the file.
bool HoldsTagHeader(uint32_t page, uint16_t pagesPerBlock, uint32_t headerBytes, uint32_t fileSize) {
  // The lower bound comes first, as the unsigned subtraction would wrap for a smaller page. With 2
  // pages per block, kHeaderPages and kHeaderPages + 2 pass while kHeaderPages + 1 is refused.
  // pagesPerBlock must not be zero; ReadMdxTags checks that before any tag is described.
  return page >= mdx::kHeaderPages && (page - mdx::kHeaderPages) % pagesPerBlock == 0 &&
         uint64_t{page} * mdx::kPageSize + headerBytes <= fileSize;
}

// One description from tag table entry i and its tag header. In blocks of one page the tag
// header is that page alone, so a FOR condition is not looked for past it.
Result DescribeMdxTag(const ByteSource& s, const uint8_t* page0, const uint8_t* table, uint16_t i, const char* path,
                      const uint8_t* key, uint8_t* d) {
  // Tags count from 1, so entry 0 of the table is passed over.
  const uint8_t* entry = table + i * mdx::kTagEntrySize;
  const uint16_t pagesPerBlock = LoadLe16(page0 + mdx::kPagesPerBlock);
  const uint32_t headerBytes = pagesPerBlock == 1 ? mdx::kPageSize : mdx::kTagHeaderSize;
  const uint32_t page = LoadLe32(entry + mdx::kEntryHeaderPage);
  if (!HoldsTagHeader(page, pagesPerBlock, headerBytes, s.size)) return ErrFileCorrupt;
  // Zeroed because a one-page block fills only the first part, and the rest must not hold stack
  // bytes.
  uint8_t header[mdx::kTagHeaderSize] = {};
  if (ReadFrom(s, uint64_t{page} * mdx::kPageSize, header, headerBytes) || Decipher(header, key)) return ErrFileCorrupt;
  if (!PutDescPath(d, path)) return ErrInvalidFileName;
  // A tag name may fill its whole field without a NUL; the expressions must have one.
  if (!PutDescText(d + kIndexDescTagName, kIndexDescTagNameSize, entry + mdx::kEntryName, mdx::kEntryNameSize, true) ||
      !PutDescText(d + kIndexDescKeyExpression, kIndexDescExpressionSize, header + mdx::kTagKeyExpression,
                   mdx::kTagKeyExpressionSize, false))
    return ErrFileCorrupt;
  StoreLe16(d + kIndexDescMaintained, page0[mdx::kProductionFlag]);
  StoreLe16(d + kIndexDescUnique, header[mdx::kTagUnique] ? 1 : 0);
  StoreLe16(d + kIndexDescDescending, (header[mdx::kTagOptions] & mdx::kOptionDescending) ? 1 : 0);
  StoreLe16(d + kIndexDescExpressionKey, 1);
  // The first byte of the text decides whether there is a condition; the header's FOR flag is not
  // consulted.
  if (headerBytes == mdx::kTagHeaderSize && header[mdx::kTagForExpression] != 0) {
    if (!PutDescText(d + kIndexDescForExpression, kIndexDescExpressionSize, header + mdx::kTagForExpression,
                     mdx::kTagForExpressionSize, false))
      return ErrFileCorrupt;
    StoreLe16(d + kIndexDescSubset, 1);
  }
  StoreLe16(d + kIndexDescBlockSize, LoadLe16(page0 + mdx::kBlockSize));
  return 0;
}

Result ReadMdxTags(const ByteSource& s, const uint8_t* page0, const char* path, uint16_t capacity, uint8_t* descs,
                   uint16_t* count, const uint8_t* key) {
  const uint8_t tags = page0[mdx::kTagsInUse];
  // Bounds the table entries read below, since the count comes straight from the file.
  if (tags > mdx::kMaxTags) return ErrFileCorrupt;
  *count = tags;
  // A caller that only counts stops here, so a file with damaged block sizes or tag headers can
  // still be counted.
  if (!descs) return 0;
  // The count is already set, so the caller learns how much room is needed.
  if (tags > capacity) return ErrTooManyTags;
  const uint16_t pagesPerBlock = LoadLe16(page0 + mdx::kPagesPerBlock);
  // Both fields must agree: 2 pages per block go with a block size of two pages. Refusing zero
  // also protects the modulus in HoldsTagHeader.
  if (pagesPerBlock < 1 || pagesPerBlock > mdx::kMaxPagesPerBlock ||
      LoadLe16(page0 + mdx::kBlockSize) != pagesPerBlock * mdx::kPageSize)
    return ErrFileCorrupt;
  uint8_t table[mdx::kTagTableSize];
  if (ReadFrom(s, mdx::kTagTableOffset, table, sizeof table)) return ErrFileCorrupt;
  for (uint16_t i = 1; i <= tags; ++i) {
    // Tag 1 goes into slot 0. The first tag that fails ends the walk, and the slots before it stay
    // filled.
    if (Result r = DescribeMdxTag(s, page0, table, i, path, key, descs + (i - 1) * kIndexDescSize)) return r;
  }
  return 0;
}

}  // namespace

Result ReadIndexTagsFrom(const ByteSource& s, const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count,
                         const uint16_t* tableKey) {
  *count = 0;
  const auto* key = reinterpret_cast<const uint8_t*>(tableKey);
  uint8_t page0[mdx::kPageSize];
  if (ReadFrom(s, 0, page0, sizeof page0)) return ErrFileCorrupt;
  IndexFormat format = IndexFormat::Mdx;
  // The format is settled from page 0 and the source's size before any field is interpreted.
  if (Result r = DetectIndexFormat(page0, s.size, &format)) return r;
  if (format == IndexFormat::Mdx) return ReadMdxTags(s, page0, path, capacity, descs, count, key);
  *count = 1;
  // Counting returns ahead of the decipher step, so an enciphered NDX file can be counted without
  // its key.
  if (!descs) return 0;
  if (capacity < 1) return ErrTooManyTags;
  if (Decipher(page0, key)) return ErrFileCorrupt;
  return DescribeNdx(page0, path, descs);
}

// Null descriptions turn the read into a count, and the capacity of 0 is then not looked at.
Result CountIndexTags(const char* path, uint16_t* count) { return ReadIndexTags(path, 0, nullptr, count); }

Result ReadIndexTags(const char* path, uint16_t capacity, uint8_t* descs, uint16_t* count, const uint16_t* tableKey) {
  *count = 0;
  // Lives until the function returns, so the file is still open while a failure is reported and is
  // closed afterwards on success and failure alike.
  tagdefs::SourceFile file;
  Result r = file.Open(path);
  if (r == 0) r = ReadIndexTagsFrom(file.source(), path, capacity, descs, count, tableKey);
  return r ? ReportFailure(r, kContextFilePath, path) : Result{0};
}
