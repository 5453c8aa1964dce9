// The code pages the language drivers are built on: the Unicode code point of each byte.
#pragma once
#include <cstdint>

namespace lgx {

// The Unicode code points of bytes 0x80-0xFF of code page 437, 850, 852, 860, 863, 865, 866,
// 1250, 1251 or 1252; null for any other code page.
const uint16_t* HighHalf(uint16_t codePage);

// The code point of byte b in the code page (ASCII below 0x80), 0xFFFD when the code page is
// unknown or leaves the byte undefined.
uint32_t ToUnicode(uint16_t codePage, uint8_t b);

}  // namespace lgx
