// Header images written by the driver.
#include "storage/dbf/dbf_header_image.h"

#include <cstring>

namespace dbf {

// Builds and patches DBF header bytes in a caller's buffer, without file access. BuildNewTable
// lays out a complete empty table, using CipherPaddedLength for the record length and StampDate
// for the date, while SetProductionFlags changes an existing image. The bytes written are plain
// even for an enciphered table; only its padding and mark are set here.
void StampDate(uint8_t* header, uint16_t year, uint8_t month, uint8_t day) {
  header[kYear] = static_cast<uint8_t>((year - 1900) & 0xFF);
  header[kMonth] = month;
  header[kDay] = day;
}

uint32_t CipherPaddedLength(uint32_t recordLength, uint8_t* cipherMark) {
  // A length of 21 becomes 24 with mark 0xFF - 3 = 0xFC, and 10 becomes 16 with mark 0xF9.
  // DecodeFields reverses this subtraction to find the padding.
  uint32_t padded =
      recordLength < kMinCipherRecord ? kMinCipherRecord : (recordLength + kCipherWord - 1) / kCipherWord * kCipherWord;
  *cipherMark = static_cast<uint8_t>(kCipherMarkBase - (padded - recordLength));
  return padded;
}

Result BuildNewTable(const NewField* fields, uint16_t fieldCount, uint16_t level, uint8_t languageId,
                     uint8_t productionFlag, uint16_t year, uint8_t month, uint8_t day, uint8_t* out, size_t outSize,
                     bool enciphered) {
  size_t size = NewFileSize(fieldCount);
  if (fieldCount == 0 || outSize < size) return ErrInvalidParameter;
  // Zeroing supplies the record count of 0, the NUL after each name and, for a plain table, the
  // zero cipher mark.
  std::memset(out, 0, size);
  bool blobs = false;
  uint32_t recordLength = 1;
  for (uint16_t i = 0; i < fieldCount; ++i) {
    const NewField& f = fields[i];
    char letter = TypeLetter(f.nativeType);
    size_t nameLength = std::strlen(f.name);
    if (!letter || nameLength == 0 || nameLength > 10) return ErrInvalidParameter;
    blobs = blobs || f.nativeType == PhysMemo || f.nativeType == PhysOle || f.nativeType == PhysBinary;
    recordLength += f.width;
    uint8_t* d = out + kHeaderSize + static_cast<size_t>(i) * kDescriptorSize;
    std::memcpy(d + kFieldName, f.name, nameLength);
    d[kFieldType] = static_cast<uint8_t>(letter);
    d[kFieldWidth] = f.width;
    d[kFieldDecimals] = f.decimals;
    d[kFieldTagFlag] = f.tagFlag;
  }
  if (enciphered) recordLength = CipherPaddedLength(recordLength, &out[kCipherMark]);
  // The check follows the padding, which may push a record over the limit, and precedes the 16-bit
  // store.
  if (recordLength > kMaxLogicalRecordSize) return ErrRecordTooLong;
  out[kVersion] = !blobs ? kVersionPlain : level == kLevel3 ? kVersionDbt3 : kVersionDbt4;
  StampDate(out, year, month, day);
  StoreLe16(out + kHeaderLength, static_cast<uint16_t>(kHeaderSize + kDescriptorSize * fieldCount + 1));
  StoreLe16(out + kRecordLength, static_cast<uint16_t>(recordLength));
  out[kProductionFlag] = productionFlag;
  out[kLanguageId] = level == kLevel3 ? 0 : languageId;
  // With two fields the size is 98: the terminator lands at 96, the last byte of the 97-byte
  // header, and the end-of-file byte at 97.
  out[size - 2] = kDescriptorEnd;
  out[size - 1] = kEofByte;
  return 0;
}

void SetProductionFlags(uint8_t* header, uint16_t fieldCount, const uint16_t* tagFlags, bool hasProductionIndex,
                        uint8_t languageId) {
  header[kProductionFlag] = hasProductionIndex ? 1 : 0;
  for (uint16_t i = 0; i < fieldCount; ++i)
    header[kHeaderSize + static_cast<size_t>(i) * kDescriptorSize + kFieldTagFlag] = tagFlags[i] ? 1 : 0;
  // An id already in the header is kept.
  if (languageId && header[kLanguageId] == 0) header[kLanguageId] = languageId;
}

}  // namespace dbf
