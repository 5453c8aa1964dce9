// The bytes of an MDX file: 512-byte pages; page 0 the file header, pages 1-3 the tag table of
// 48 entries of 32 bytes, then blocks of pagesPerBlock pages from page 4 holding tag headers
// and nodes. All integers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace mdx {

constexpr uint32_t kPageSize = 512;
constexpr uint16_t kHeaderPages = 4;  // header and tag table
constexpr uint32_t kHeaderBytes = kHeaderPages * kPageSize;
constexpr uint16_t kMaxPagesPerBlock = 64;
constexpr uint8_t kVersion = 2;

// File header (page 0).
constexpr size_t kVersionByte = 0;
constexpr size_t kCreationDate = 1;  // 3 bytes: year - 1900, month, day
constexpr size_t kTableName = 4;
constexpr size_t kTableNameSize = 16;
constexpr size_t kPagesPerBlock = 20;  // 16-bit
constexpr size_t kBlockSize = 22;      // 16-bit, pagesPerBlock x 512
constexpr size_t kProductionFlag = 24;
constexpr size_t kTagCapacity = 25;
constexpr size_t kTagEntrySizeWord = 26;  // 16-bit
constexpr size_t kTagsInUse = 28;
constexpr size_t kIncompleteFlag = 29;
constexpr size_t kTagCounter = 30;
constexpr size_t kLanguageId = 31;
constexpr size_t kNextPage = 32;      // 32-bit
constexpr size_t kFreeListHead = 36;  // 32-bit
constexpr size_t kDateCopy = 44;      // 3 bytes

constexpr uint8_t kTagCapacityValue = 48;
constexpr uint16_t kTagEntrySize = 32;
constexpr uint8_t kMaxTags = kTagCapacityValue - 1;

// Tag table: entry i at kTagTableOffset + 32 x i; entry 0 anchors the name tree.
constexpr uint32_t kTagTableOffset = kPageSize;
constexpr uint32_t kTagTableSize = 3 * kPageSize;
constexpr size_t kEntryHeaderPage = 0;  // 32-bit
constexpr size_t kEntryName = 4;
constexpr size_t kEntryNameSize = 11;  // NUL-terminated within
constexpr size_t kEntryFormat = 15;
constexpr size_t kEntryLeft = 16;
constexpr size_t kEntryRight = 17;  // in entry 0: the root of the name tree
constexpr size_t kEntryParent = 18;
constexpr size_t kEntryConstant = 19;
constexpr size_t kEntryKeyType = 20;
constexpr uint8_t kEntryFormatValue = 0x10;
constexpr uint8_t kEntryConstantValue = 2;

// Tag header (the first 1024 bytes of its block, read and written directly).
constexpr uint32_t kTagHeaderSize = 1024;
constexpr size_t kTagRootPage = 0;   // 32-bit
constexpr size_t kTagPageCount = 4;  // 32-bit
constexpr size_t kTagOptions = 8;
constexpr size_t kTagKeyType = 9;
constexpr size_t kTagLanguageId = 11;
constexpr size_t kTagKeyLength = 12;       // 16-bit
constexpr size_t kTagMaxKeys = 14;         // 16-bit
constexpr size_t kTagDateFlag = 16;        // 16-bit
constexpr size_t kTagEntrySizeField = 18;  // 16-bit
constexpr size_t kTagUpdateCounter = 20;
constexpr size_t kTagEnciphered = 21;
constexpr size_t kTagRebuild = 22;
constexpr size_t kTagUnique = 23;
constexpr size_t kTagKeyExpression = 24;
constexpr size_t kTagKeyExpressionSize = 221;
constexpr size_t kTagForFlag = 245;
constexpr size_t kTagKeysFlag = 246;
constexpr size_t kTagFirstNode = 248;          // 32-bit
constexpr size_t kTagLastNode = 252;           // 32-bit
constexpr size_t kTagCreationDate = 257;       // 3 bytes
constexpr size_t kTagExpressionKeyWord = 480;  // 16-bit
constexpr size_t kTagForExpression = 762;
constexpr size_t kTagForExpressionSize = 262;
// The bytes of the tag header that lie in its first 512 bytes: all a tag's upkeep changes.
constexpr uint32_t kTagHeaderUpkeepSize = 512;
// The bytes enciphered in an enciphered table.
constexpr size_t kTagCipheredSize = 228;

constexpr uint8_t kOptionAlways = 0x10;
constexpr uint8_t kOptionDescending = 0x08;
constexpr uint8_t kOptionUnique = 0x40;

// Node: key count, chain link, entries (4-byte number, key, padding), trailing pointer.
constexpr size_t kNodeCount = 0;      // 32-bit, low 16 bits used
constexpr size_t kNodeChainLink = 4;  // 32-bit: the tag's previous node, or the next free block
constexpr size_t kNodeFirstEntry = 8;
constexpr size_t kNodeCipherStart = 8;

// Entry size of a key length: key + 4, rounded up to a multiple of 4.
constexpr uint16_t EntrySizeFor(uint16_t keyLength) { return static_cast<uint16_t>((keyLength + 4 + 3) / 4 * 4); }
// Keys per node of a block size and entry size: room for the header and the trailing pointer.
constexpr uint16_t MaxKeysFor(uint32_t blockSize, uint16_t entrySize) {
  return static_cast<uint16_t>((blockSize - kNodeFirstEntry - 4) / entrySize);
}

}  // namespace mdx
