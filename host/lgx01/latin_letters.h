// What the language drivers need to know about the Latin letters their code pages hold:
// case, the case counterpart and the base letter that collation and sound classes fold to.
#pragma once
#include <cstdint>

namespace lgx {

struct LatinLetter {
  bool isLetter;
  bool isUpper;
  bool isLower;
  uint32_t counterpart;  // the code point of the other case, 0 when there is none
  char base;             // 'A'..'Z' for letters folding to an ASCII letter, 0 otherwise
};

// Describes a code point; isLetter is false for everything but the Latin letters of the
// code pages we ship.
LatinLetter DescribeLatin(uint32_t cp);

}  // namespace lgx
