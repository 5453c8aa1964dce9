// The bytes of an NDX file: 512-byte pages, page 0 the header, one node a page from page 1.
// The header's first 24 bytes sit where those of an MDX tag header do. Little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ndx {

constexpr uint32_t kPageSize = 512;
constexpr uint16_t kHeaderPages = 1;
constexpr uint32_t kHeaderBytes = kPageSize;

// Header (page 0): the driver reads and writes its first 244 bytes, 256 when enciphered.
constexpr uint32_t kHeaderSize = 244;
constexpr uint32_t kCipheredHeaderSize = 256;
constexpr size_t kRootPage = 0;   // 32-bit
constexpr size_t kPageCount = 4;  // 32-bit
constexpr size_t kKeyType = 9;
constexpr size_t kLanguageId = 11;
constexpr size_t kKeyLength = 12;       // 16-bit
constexpr size_t kMaxKeys = 14;         // 16-bit
constexpr size_t kNumericFlag = 16;     // 16-bit
constexpr size_t kEntrySizeField = 18;  // 16-bit
constexpr size_t kUpdateCounter = 20;
constexpr size_t kEnciphered = 21;
constexpr size_t kRebuild = 22;
constexpr size_t kUnique = 23;
constexpr size_t kKeyExpression = 24;
constexpr size_t kKeyExpressionSize = 220;

// Node: key count, entries (left child, record number, key, padding), trailing pointer.
constexpr size_t kNodeCount = 0;
constexpr size_t kNodeFirstEntry = 4;
constexpr size_t kEntryChild = 0;
constexpr size_t kEntryRecord = 4;
constexpr size_t kEntryKey = 8;

// Entry size of a key length: key + 8, rounded up to a multiple of 4.
constexpr uint16_t EntrySizeFor(uint16_t keyLength) { return static_cast<uint16_t>((keyLength + 8 + 3) / 4 * 4); }
constexpr uint16_t MaxKeysFor(uint16_t entrySize) { return static_cast<uint16_t>(508 / entrySize); }

// A file the driver creates: the header page and an empty root leaf at page 1.
constexpr uint32_t kNewFileSize = 2 * kPageSize;

}  // namespace ndx
