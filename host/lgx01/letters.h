// What the language drivers need to know about the letters their code pages hold: case, the
// case counterpart, the base letter that sound classes use, and the alphabet group that
// collation folds case and accents to.
#pragma once
#include <cstdint>

namespace lgx {

struct Letter {
  bool isLetter = false;
  bool isUpper = false;
  bool isLower = false;
  uint32_t counterpart = 0;  // the code point of the other case, 0 when there is none
  char base = 0;             // 'A'..'Z' for Latin letters folding to an ASCII letter, 0 otherwise
  // The letter's place in the alphabet: the Latin letters A..Z are 0..25 and thorn 26, the
  // Cyrillic letters follow from kCyrillicGroups. Letters of one group differ by case and
  // accents only; variant marks every form but the group's plain letter.
  uint16_t group = 0;
  bool variant = false;
};

constexpr uint16_t kCyrillicGroups = 32;

constexpr uint16_t LatinGroup(char base) { return static_cast<uint16_t>(base - 'A'); }

// isLetter is false for everything but the letters of the code pages we chart.
Letter DescribeLatin(uint32_t cp);
Letter DescribeCyrillic(uint32_t cp);
inline Letter DescribeLetter(uint32_t cp) {
  const Letter latin = DescribeLatin(cp);
  return latin.isLetter ? latin : DescribeCyrillic(cp);
}

}  // namespace lgx
