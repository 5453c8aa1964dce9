// Byte images the driver writes into DBF headers: a new table's header and descriptors, the
// last-update date, and the production-index flags.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_types.h"
#include "abi/result_codes.h"
#include "storage/dbf/dbf_format.h"

namespace dbf {

struct NewField {
  const char* name;     // at most 10 characters, already upper case
  uint16_t nativeType;  // 0x201..0x20A
  uint8_t width;
  uint8_t decimals;
  uint8_t tagFlag;
};

// Size of a new table's file: header, descriptors, 0x0D and the end-of-file byte.
inline size_t NewFileSize(uint16_t fieldCount) { return kHeaderSize + kDescriptorSize * fieldCount + 2; }

// The record length of an enciphered table: raised to a multiple of 4 and to at least 16; the
// cipher mark is 0xFF less the padding bytes added.
uint32_t CipherPaddedLength(uint32_t recordLength, uint8_t* cipherMark);

// Writes the whole file of a new, empty table: version 0x83 or 0x8B (level 3, or above) when a
// field is a memo, OLE or binary field, else 0x03; the date; count 0; header length 32n + 33;
// record length 1 + the widths (padded, with the cipher mark in byte 15, when enciphered: the
// protection data and the field masks are the caller's); the production flag; the language id
// (0 at level 3); the descriptors; 0x0D; 0x1A. ErrInvalidParameter when out is too small or a
// type unknown.
Result BuildNewTable(const NewField* fields, uint16_t fieldCount, uint16_t level, uint8_t languageId,
                     uint8_t productionFlag, uint16_t year, uint8_t month, uint8_t day, uint8_t* out, size_t outSize,
                     bool enciphered = false);

// Stamps the last-update date into header bytes 1..3 (the year less 1900, modulo 256).
void StampDate(uint8_t* header, uint16_t year, uint8_t month, uint8_t day);

// The production-flag rewrite on a header image of fieldCount descriptors: byte 28 from the
// table's production-index state, byte 31 of every descriptor from its tag flag, and a zero
// language id replaced by languageId when languageId is not 0.
void SetProductionFlags(uint8_t* header, uint16_t fieldCount, const uint16_t* tagFlags, bool hasProductionIndex,
                        uint8_t languageId);

// Where the data end in the last block: (recordCount * recordLength + headerLength) mod
// blockSize; 0 when they end on the block boundary.
inline uint32_t DataEndInBlock(uint32_t recordCount, uint32_t recordLength, uint32_t headerLength, uint32_t blockSize) {
  return static_cast<uint32_t>(DataEnd(recordCount, recordLength, headerLength) % blockSize);
}

}  // namespace dbf
