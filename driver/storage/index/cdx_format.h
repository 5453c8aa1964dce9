// The bytes of a compound index file (CDX) that its tag directory is read from: a 1024-byte
// header whose first word is the file offset of the directory's root node, 512-byte nodes, and
// a 1024-byte tag header per tag. Little-endian unless said.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cdx {

constexpr uint32_t kHeaderSize = 1024;
constexpr size_t kRootNode = 0;  // 32-bit file offset

// Node: attribute (2 or more marks a leaf), entry count; bytes 4..11 are not read.
constexpr uint32_t kNodeSize = 512;
constexpr size_t kNodeAttribute = 0;  // 16-bit
constexpr size_t kNodeCount = 2;      // 16-bit
constexpr uint16_t kLeafAttribute = 2;

// The directory's keys: tag names of 10 characters.
constexpr uint32_t kKeySize = 10;

// Interior node: entries from 12 of a key, a record field and the child's file offset, the two
// numbers most significant byte first.
constexpr size_t kInteriorEntries = 12;
constexpr uint32_t kInteriorEntrySize = 18;
constexpr size_t kInteriorChild = 14;  // in the entry, 32-bit big-endian
constexpr uint32_t kInteriorArea = kNodeSize - kInteriorEntries;

// Leaf node: the record-field mask, the duplicate- and trailing-count masks, the bits of the
// record field; entries of (bits / 8) + 1 bytes from 24, the keys packed from the area's end
// backwards.
constexpr size_t kLeafRecordMask = 14;  // 32-bit
constexpr size_t kLeafDuplicateMask = 18;
constexpr size_t kLeafTrailingMask = 19;
constexpr size_t kLeafRecordBits = 20;
constexpr size_t kLeafEntries = 24;
constexpr uint32_t kLeafArea = 488;
constexpr uint32_t kMinRecordBytes = 4;  // an entry's record field is read as 4 bytes

// Tag header (at the file offset a directory entry's record field holds): key length, options
// (bit 0 unique), descending, the lengths of the FOR and key expressions with their NULs; the
// key expression and then the FOR expression from 512.
constexpr uint32_t kTagHeaderSize = 1024;
constexpr size_t kTagKeyLength = 12;  // 16-bit
constexpr size_t kTagOptions = 14;
constexpr uint8_t kOptionUnique = 0x01;
constexpr size_t kTagDescending = 502;     // 16-bit
constexpr size_t kTagForLength = 506;      // 16-bit
constexpr size_t kTagKeyLengthText = 510;  // 16-bit
constexpr size_t kTagExpressions = 512;
constexpr uint32_t kTagExpressionArea = kTagHeaderSize - kTagExpressions;

// Bounds of a directory walk: how deep, how many nodes.
constexpr uint32_t kMaxDepth = 16;
constexpr uint32_t kMaxNodes = 256;

}  // namespace cdx
