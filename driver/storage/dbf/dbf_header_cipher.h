// The enciphered part of a protected table's header: from byte 16 over the header length
// rounded down to a multiple of 4, less 16 (the protection data, the production flag, the
// language id and the field descriptors; the descriptor terminator of a header the driver
// writes stays plain).
#pragma once
#include <cstdint>

#include "abi/result_codes.h"
#include "storage/dbf/dbf_header_check.h"

namespace dbf {

constexpr uint32_t kCipheredHeaderStart = 16;

// Bytes of the header that are enciphered.
inline uint32_t CipheredHeaderLength(uint32_t headerLength) {
  uint32_t whole = headerLength - headerLength % 4;
  return whole > kCipheredHeaderStart ? whole - kCipheredHeaderStart : 0;
}

// Deciphers a header image of headerLength bytes in place and takes the production flag and
// language id of *start from it. A production flag other than 0 or 1, or a level byte whose
// set bits are not its lowest ones, means the key is not the table's: ErrBadPassword.
Result DecipherHeader(uint8_t* image, uint32_t headerLength, const uint8_t key[8], HeaderStart* start);

// Enciphers a header image of headerLength bytes in place.
void EncipherHeader(uint8_t* image, uint32_t headerLength, const uint8_t key[8]);

}  // namespace dbf
