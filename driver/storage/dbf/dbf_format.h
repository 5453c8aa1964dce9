// The bytes of a DBF file: the 32-byte header, the 32-byte field descriptors, the record
// geometry, the block size a file object uses for it, the end-of-file byte and the names of
// the companion memo and production index files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/byte_order.h"

namespace dbf {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEofByte = 0x1A;
constexpr uint8_t kActive = ' ';
constexpr uint8_t kDeleted = '*';

// Header byte offsets.
constexpr size_t kVersion = 0;
constexpr size_t kYear = 1;
constexpr size_t kMonth = 2;
constexpr size_t kDay = 3;
constexpr size_t kRecordCount = 4;
constexpr size_t kHeaderLength = 8;
constexpr size_t kRecordLength = 10;
constexpr size_t kCipherMark = 15;
constexpr size_t kGroupName = 16;
constexpr size_t kRightLevels = 24;
constexpr size_t kProductionFlag = 28;
constexpr size_t kLanguageId = 29;

// Descriptor byte offsets.
constexpr size_t kFieldName = 0;
constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldType = 11;
constexpr size_t kFieldWidth = 16;
constexpr size_t kFieldDecimals = 17;
constexpr size_t kFieldReadMask = 21;
constexpr size_t kFieldChangeMask = 22;
constexpr size_t kFieldTagFlag = 31;

// Version byte.
constexpr uint8_t kVersionPlain = 0x03;
constexpr uint8_t kVersionDbt3 = 0x83;
constexpr uint8_t kVersionDbt4 = 0x8B;
constexpr uint8_t kVersionForeignMemo = 0xF5;
constexpr uint8_t kVersionReadOnlyBits = 0x70;
constexpr uint8_t kMemoKindMask = 0x88;
constexpr uint8_t kMemoKindDbt3 = 0x80;
constexpr uint8_t kMemoKindDbt4 = 0x88;

// Table levels; 25 is a table whose memo file is in the foreign FPT form.
constexpr uint16_t kLevel3 = 3;
constexpr uint16_t kLevel4 = 4;
constexpr uint16_t kLevel5 = 5;
constexpr uint16_t kLevelForeign = 25;

// Native field type codes.
constexpr uint16_t kTypeCharacter = 0x201;
constexpr uint16_t kTypeNumeric = 0x202;
constexpr uint16_t kTypeMemo = 0x203;
constexpr uint16_t kTypeLogical = 0x204;
constexpr uint16_t kTypeDate = 0x205;
constexpr uint16_t kTypeFloat = 0x206;
constexpr uint16_t kTypeLockField = 0x207;
constexpr uint16_t kTypeOle = 0x208;
constexpr uint16_t kTypeBinary = 0x209;
constexpr uint16_t kTypeBytes = 0x20A;

constexpr char kLockFieldName[] = "_VELLOLOCK";

// Largest record length a file object handles: a record spans at most two blocks.
constexpr uint32_t kMaxRecordLength = 32768;
// Most fields a table may have.
constexpr uint16_t kMaxFields = 1024;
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
