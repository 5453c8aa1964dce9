// The bytes of a DBF file beyond the header layout of abi/dbf_header.h: the version byte,
// the table levels, the record geometry, the block size a file object uses for it, the
// end-of-file byte and the names of the companion memo and production index files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/byte_order.h"
#include "abi/dbf_header.h"

namespace dbf {

constexpr uint8_t kEofByte = 0x1A;

// Version byte.
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionDbt3 = 0x83;
constexpr uint8_t kVersionDbt4 = 0x8B;
constexpr uint8_t kVersionForeignMemo = 0xF5;
constexpr uint8_t kVersionReadOnlyBits = 0x70;
constexpr uint8_t kVersionFormatBits = 0x07;  // kVersionPlain in every DBF version byte
constexpr uint8_t kMemoKindMask = 0x88;
constexpr uint8_t kMemoKindDbt3 = 0x80;
constexpr uint8_t kMemoKindDbt4 = 0x88;

// Table levels; 25 is a table whose memo file is in the foreign FPT form.
constexpr uint16_t kLevel3 = 3;
constexpr uint16_t kLevel4 = 4;
constexpr uint16_t kLevel5 = 5;
constexpr uint16_t kLevelForeign = 25;

constexpr char kLockFieldName[] = "_VELLOLOCK";

// Largest record length a file object handles: a record spans at most two blocks.
constexpr uint32_t kMaxRecordLength = 32768;
// Most fields a table may have.
constexpr uint16_t kMaxFields = 1024;
// Most fields of a level-3 and of a level-4 table; more raise the level.
constexpr uint16_t kMaxFieldsLevel3 = 128;
constexpr uint16_t kMaxFieldsLevel4 = 255;
// The largest logical record a level-4 table has; a larger one makes it level 5.
constexpr uint32_t kMaxLogicalRecordLevel4 = 4000;
// The largest logical record any table has: the engine sizes it in 16 bits.
constexpr uint32_t kMaxLogicalRecordSize = 0xFFFF;
// Every offset into the file must fit 32 bits.
constexpr uint64_t kMaxFileOffset = 0xFFFFFFFF;

// Field widths the type letters fix or bound.
constexpr uint8_t kMaxNumericWidth = 20;
constexpr uint8_t kMaxNumericWidthLevel3 = 19;  // 20 digits is a level-4 feature
constexpr uint8_t kDateWidth = 8;
constexpr uint8_t kLogicalWidth = 1;
constexpr uint8_t kMinLockFieldWidth = 8;  // a lock field outside these widths is plain text
constexpr uint8_t kMaxLockFieldWidth = 24;
// A number of at most this many digits and no decimals is a 16-bit integer to the engine.
constexpr uint8_t kMaxInt16Digits = 4;

// An enciphered table's records are ciphered in 4-byte words, at least four of them; its cipher
// mark is kCipherMarkBase less the bytes of padding.
constexpr uint32_t kCipherWord = 4;
constexpr uint32_t kMinCipherRecord = 16;
constexpr uint8_t kCipherMarkBase = 0xFF;
// The record numbers the cursor core keeps for before-first and after-last bound every count.
constexpr uint32_t kMaxRecordCount = 0x7FFFFF00;

// The block size a file object caches a table in.
inline uint32_t BlockSizeFor(uint32_t recordLength) {
  if (recordLength <= 4000) return 4096;
  if (recordLength <= 16384) return 16384;
  return 32768;
}

// Byte offset of record n (from 1), in 64 bits.
inline uint64_t RecordOffset(uint32_t record, uint32_t recordLength, uint32_t headerLength) {
  return static_cast<uint64_t>(record - 1) * recordLength + headerLength;
}

// The offset of the byte after the last record, where the end-of-file byte goes.
inline uint64_t DataEnd(uint32_t recordCount, uint32_t recordLength, uint32_t headerLength) {
  return static_cast<uint64_t>(recordCount) * recordLength + headerLength;
}

// Blocks the header implies: at least one, the one holding the end of the data.
inline uint32_t BlockCountFor(uint32_t recordCount, uint32_t recordLength, uint32_t headerLength, uint32_t blockSize) {
  uint64_t end = DataEnd(recordCount, recordLength, headerLength);
  return static_cast<uint32_t>((end == 0 ? 0 : end - 1) / blockSize + 1);
}

// The companion file of a table path: kind 'T' the memo file, 'X' the production index. The
// extension "DBF" gives "DBT" and "MDX"; another extension has its third character replaced,
// a two-character one gets the letter appended, a one-character one "_" and the letter, and
// none gets "__" and the letter. Writes at most outSize bytes with the NUL; false when the
// name does not fit.
bool CompanionPath(const char* tablePath, char kind, char* out, size_t outSize);

// True when the path's extension is "CVT" (never opened as a table), letter case ignored.
bool IsCvtPath(const char* path);

}  // namespace dbf
