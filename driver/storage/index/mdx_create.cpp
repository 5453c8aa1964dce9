// A new MDX file and a tag added to it: the header, the tag table with its name tree, the tag
// header and the empty root leaf.
#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "frame/ascii_text.h"
#include "frame/date_stamp.h"
#include "frame/driver_globals.h"
#include "storage/index/index_create.h"
#include "storage/index/index_file.h"
#include "storage/index/mdx_format.h"
#include "storage/index/mdx_name_tree.h"
#include "storage/index/tag_key.h"

namespace {

constexpr uint16_t kDefaultPagesPerBlock = 8;
constexpr size_t kMaxTagName = mdx::kEntryNameSize - 1;

// A nonzero request wins. Otherwise the current driver's block size is divided into pages, so 2048
// bytes give 4; no driver, or a result of 0 or above 64, gives the default 8.
uint16_t PagesPerBlockFor(uint16_t requested) {
  if (requested) return requested;
  const DriverObject* d = g_driver.current;
  const uint16_t pages = d ? static_cast<uint16_t>(d->mdxBlockSize / mdx::kPageSize) : 0;
  return pages >= 1 && pages <= mdx::kMaxPagesPerBlock ? pages : kDefaultPagesPerBlock;
}

// The later copies into the table entry and the tag header check no lengths and rely on this. The
// strict limits leave room for a NUL: names of 1 to 10 characters, key expressions up to 220, FOR
// expressions up to 261.
bool DefinitionFits(const NewTagDefinition& d) {
  const size_t name = d.name ? std::strlen(d.name) : 0;
  if (name < 1 || name > kMaxTagName) return false;
  if (!d.keyExpression || std::strlen(d.keyExpression) >= mdx::kTagKeyExpressionSize) return false;
  if (d.forExpression && std::strlen(d.forExpression) >= mdx::kTagForExpressionSize) return false;
  switch (d.keyTypeLetter) {
    case 'C': return d.keyLength >= 1 && d.keyLength <= kMaxKeyLength;
    case 'N':
    case 'F': return d.keyLength == 12;
    case 'D': return d.keyLength == 8;
    default: return false;
  }
}

// The context is the address of the language driver number, which NameTreeInsert hands through
// untouched.
int CompareNames(const char* a, const char* b, void* context) {
  return EngineLdCompareNames(*static_cast<const uint32_t*>(context), a, b);
}

// The header and the zero tag table of a file without tags, marked incomplete.
Result CreateNewFile(const NewMdxFile& file) {
  uint8_t bytes[mdx::kHeaderBytes] = {};
  bytes[mdx::kVersionByte] = mdx::kVersion;
  StampToday(bytes + mdx::kCreationDate);
  char name[kMaxPath + 1] = {};
  std::strncpy(name, file.tableName ? file.tableName : "", sizeof name - 1);
  EngineLdUpperName(file.languageDriver, name);
  const size_t nameLength = std::strlen(name);
  // A name of 16 or more characters fills the field without a NUL; a shorter one is followed by
  // the zeros already there.
  std::memcpy(bytes + mdx::kTableName, name, nameLength < mdx::kTableNameSize ? nameLength : mdx::kTableNameSize);
  const uint16_t pages = PagesPerBlockFor(file.pagesPerBlock);
  StoreLe16(bytes + mdx::kPagesPerBlock, pages);
  StoreLe16(bytes + mdx::kBlockSize, static_cast<uint16_t>(pages * mdx::kPageSize));
  bytes[mdx::kProductionFlag] = file.production ? 1 : 0;
  bytes[mdx::kTagCapacity] = mdx::kTagCapacityValue;
  StoreLe16(bytes + mdx::kTagEntrySizeWord, mdx::kTagEntrySize);
  // The mark stays until AddMdxTag has written the first tag, so a file abandoned in between is
  // recognisable.
  bytes[mdx::kIncompleteFlag] = 1;
  bytes[mdx::kTagCounter] = 1;
  bytes[mdx::kLanguageId] = file.languageId;
  StoreLe32(bytes + mdx::kNextPage, mdx::kHeaderPages);
  std::memcpy(bytes + mdx::kDateCopy, bytes + mdx::kCreationDate, 3);
  // Entry 0's right byte is the tree root. It reads 1 even without tags, the same state
  // NameTreeRemove leaves behind after the only entry goes.
  bytes[mdx::kTagTableOffset + mdx::kEntryRight] = 1;
  uint16_t handle = 0;
  if (Result r = EngineFileCreateNew(file.path, &handle, 0)) return r;
  uint32_t at = 0, done = 0;
  Result r = EngineFileSeek(handle, 0, 0, &at);
  // A short write counts as a failure even when the call itself reports success.
  if (r == 0 && (EngineFileWriteCount(handle, bytes, sizeof bytes, &done) != 0 || done != sizeof bytes))
    r = ErrWriteFailed;
  EngineFileClose(handle);
  // Only a file created by this call gets here, so no existing file is deleted; a failed create
  // has already returned.
  if (r) EngineFileDelete(file.path);
  return r;
}

// The tag header of a new tag whose root is at rootPage.
void FillTagHeader(uint8_t* h, const NewTagDefinition& d, uint32_t rootPage, const IndexFile* f, uint8_t languageId) {
  std::memset(h, 0, mdx::kTagHeaderSize);
  const uint16_t entrySize = mdx::EntrySizeFor(d.keyLength);
  StoreLe32(h + mdx::kTagRootPage, rootPage);
  StoreLe32(h + mdx::kTagPageCount, f->pagesPerBlock);
  // A descending unique tag gets 0x10 + 0x08 + 0x40 = 0x58.
  h[mdx::kTagOptions] = static_cast<uint8_t>(mdx::kOptionAlways | (d.descending ? mdx::kOptionDescending : 0) |
                                             (d.unique ? mdx::kOptionUnique : 0));
  h[mdx::kTagKeyType] = static_cast<uint8_t>(d.keyTypeLetter == 'F' ? 'N' : d.keyTypeLetter);
  h[mdx::kTagLanguageId] = languageId;
  StoreLe16(h + mdx::kTagKeyLength, d.keyLength);
  // For a 12-byte key the entry size is 16, so a 4096-byte block holds (4096 - 12) / 16 = 255
  // keys.
  StoreLe16(h + mdx::kTagMaxKeys, mdx::MaxKeysFor(f->blockSize, entrySize));
  StoreLe16(h + mdx::kTagDateFlag, d.keyTypeLetter == 'D' ? 1 : 0);
  StoreLe16(h + mdx::kTagEntrySizeField, entrySize);
  h[mdx::kTagUpdateCounter] = 1;
  h[mdx::kTagEnciphered] = f->enciphered ? 1 : 0;
  h[mdx::kTagUnique] = d.unique ? 1 : 0;
  std::memcpy(h + mdx::kTagKeyExpression, d.keyExpression, std::strlen(d.keyExpression));
  // The only node is root, oldest and newest at once. DeleteMdxTag later follows the chain from
  // the last node back to the first.
  StoreLe32(h + mdx::kTagFirstNode, rootPage);
  StoreLe32(h + mdx::kTagLastNode, rootPage);
  StampToday(h + mdx::kTagCreationDate);
  StoreLe16(h + mdx::kTagExpressionKeyWord, d.expressionKeyWord);
  // An empty FOR expression counts as none and leaves the flag at 0.
  if (d.forExpression && d.forExpression[0]) {
    h[mdx::kTagForFlag] = 1;
    std::memcpy(h + mdx::kTagForExpression, d.forExpression, std::strlen(d.forExpression));
  }
}

// The tag header is one block: all 1024 bytes of its layout, or the first 512 in blocks of one
// page, which have no room for a FOR expression.
uint32_t TagHeaderBytes(const IndexFile* f) {
  return f->blockSize < mdx::kTagHeaderSize ? f->blockSize : mdx::kTagHeaderSize;
}

// Steps after the checks: the header's block, the tag table, the root, the tag header.
Result WriteTag(IndexFile* f, uint8_t* table, uint8_t entry, const NewTagDefinition& d, uint8_t languageId) {
  uint32_t headerPage = 0;
  if (Result r = ReserveHeaderBlocks(f, 1, &headerPage)) return r;
  uint8_t* e = table + mdx::kTagEntrySize * entry;
  StoreLe32(e + mdx::kEntryHeaderPage, headerPage);
  e[mdx::kEntryFormat] = mdx::kEntryFormatValue;
  e[mdx::kEntryConstant] = mdx::kEntryConstantValue;
  e[mdx::kEntryKeyType] = static_cast<uint8_t>(d.keyTypeLetter == 'F' ? 'N' : d.keyTypeLetter);
  // The table now names a header page that is not written yet; the incomplete mark set by
  // AddMdxTag covers this gap.
  if (Result r = WriteBlocksDirect(f, 1, table, mdx::kTagTableSize)) return r;

  uint32_t rootPage = 0;
  uint16_t handle = 0;
  uint8_t* root = nullptr;
  bool reused = false;
  if (Result r = AllocateBlock(f, &rootPage, &handle, &root, &reused)) return r;
  // A reused block is the head of the free list, and its chain link names the next free block. The
  // link must be saved as the new head before the block is zeroed, or the rest of the list is
  // lost.
  if (reused) {
    StoreLe32(f->header + mdx::kFreeListHead, LoadLe32(root + mdx::kNodeChainLink));
    f->headerDirty = 1;
  }
  // All zeros make a valid empty leaf: key count 0 and no previous node.
  std::memset(root, 0, f->blockSize);
  if (Result r = ReleaseBlock(f, handle, true)) return r;

  uint8_t header[mdx::kTagHeaderSize];
  FillTagHeader(header, d, rootPage, f, languageId);
  EncipherTagHeader(f, header);
  return WriteBlocksDirect(f, headerPage, header, TagHeaderBytes(f));
}

}  // namespace

Result AddMdxTag(const NewMdxFile& file, const NewTagDefinition& tag) {
  if (!DefinitionFits(tag)) return ErrHeaderCorrupt;
  IndexOpenRequest request{file.path, true, false, 0, 1, file.languageId, file.tableKey};
  IndexFile* f = nullptr;
  bool alreadyOpen = false, isMdx = false;
  uint16_t tagCount = 0;
  Result r = OpenIndexFile(request, &f, &alreadyOpen, &isMdx, &tagCount);
  // Only a missing file is created; other open errors go back to the caller.
  if (r == ErrIndexNotFound) {
    if ((r = CreateNewFile(file)) != 0) return r;
    // The file just created still carries its incomplete mark, which the check would trip over.
    request.checkIncomplete = false;
    r = OpenIndexFile(request, &f, &alreadyOpen, &isMdx, &tagCount);
  }
  if (r) return r;
  if (!isMdx) {
    CloseIndexFile(f);
    return ErrUnknownIndexFormat;
  }
  // The FOR expression starts at byte 762, outside a tag header cut to a 512-byte block.
  if (tag.forExpression && tag.forExpression[0] && f->blockSize < mdx::kTagHeaderSize) {
    CloseIndexFile(f);
    return ErrHeaderCorrupt;
  }
  const uint8_t tags = f->header[mdx::kTagsInUse];
  // Entry 0 anchors the name tree, so 47 of the 48 entries can hold tags: with 46 in use the new
  // tag takes entry 47, with 47 it is refused.
  if (tags >= mdx::kMaxTags) {
    CloseIndexFile(f);
    return ErrTooManyTags;
  }
  uint8_t table[mdx::kTagTableSize];
  uint32_t done = 0;
  r = ReadPagesDirect(f, 1, 0, table, sizeof table, &done) != 0 || done != sizeof table ? Result{ErrFileCorrupt} : 0;
  const uint8_t entry = static_cast<uint8_t>(tags + 1);
  if (r == 0) {
    uint8_t* e = table + mdx::kTagEntrySize * entry;
    // Clearing the slot first also supplies the NUL after a name of at most 10 characters.
    std::memset(e, 0, mdx::kTagEntrySize);
    for (size_t i = 0; tag.name[i]; ++i) e[mdx::kEntryName + i] = static_cast<uint8_t>(AsciiUpper(tag.name[i]));
    EngineLdUpperName(file.languageDriver, reinterpret_cast<char*>(e + mdx::kEntryName));
    uint32_t ld = file.languageDriver;
    r = NameTreeInsert(table, entry, CompareNames, &ld);
  }
  // So far only the local table has changed, so a duplicate name or a broken tree leaves the tags
  // in the file as they were.
  if (r) {
    CloseIndexFile(f);
    return r;
  }
  // From here on a failure leaves the file marked incomplete.
  r = SetIncomplete(f, 1);
  if (r == 0) r = WriteTag(f, table, entry, tag, file.languageId);
  if (r) {
    SetIncomplete(f, 1);
    CloseIndexFile(f);
    // Except for lack of memory, the cause is folded into ErrFileCorrupt, matching the mark left
    // on the file.
    return r == ErrNoMemory ? ErrNoMemory : ErrFileCorrupt;
  }
  // Lookups scan entries 1 to this count, so the new tag becomes visible only here, after WriteTag
  // has succeeded.
  f->header[mdx::kTagsInUse] = entry;
  f->header[mdx::kTagCounter] = static_cast<uint8_t>(f->header[mdx::kTagCounter] + 1);
  f->header[mdx::kIncompleteFlag] = 0;
  if (file.languageId) f->header[mdx::kLanguageId] = file.languageId;
  f->headerDirty = 1;
  f->tagCount = entry;
  // The result of closing is passed on, so a failure there also fails the call.
  return CloseIndexFile(f);
}
