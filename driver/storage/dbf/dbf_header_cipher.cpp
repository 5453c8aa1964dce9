#include "storage/dbf/dbf_header_cipher.h"

#include "cipher/table_cipher.h"
#include "security/protection_data.h"

namespace dbf {

Result DecipherHeader(uint8_t* image, uint32_t headerLength, const uint8_t key[8], HeaderStart* start) {
  cipher::Decipher(image + kCipheredHeaderStart, CipheredHeaderLength(headerLength), key);
  const uint8_t flag = image[kProductionFlag];
  if (flag > 1) return ErrBadPassword;
  // The levels are as telling as the flag: together a wrong key passes them about once in
  // a hundred million.
  for (size_t i = 0; i < 4; ++i)
    if (!security::IsLevelByte(image[kRightLevels + i])) return ErrBadPassword;
  start->productionFlag = flag;
  start->languageId = image[kLanguageId];
  return 0;
}

void EncipherHeader(uint8_t* image, uint32_t headerLength, const uint8_t key[8]) {
  cipher::Encipher(image + kCipheredHeaderStart, CipheredHeaderLength(headerLength), key);
}

}  // namespace dbf
