#include "letters.h"

namespace lgx {
namespace {

struct Capital {
  uint16_t cp;
  bool variant;  // a form of the letter before it, not a letter of its own
};

// The Cyrillic capitals of U+0400..U+042F and U+0490 in alphabet order: the Russian alphabet
// with the letters of the other languages written in Cyrillic at their places.
constexpr Capital kAlphabet[] = {
    {0x410, false}, {0x411, false}, {0x412, false}, {0x413, false}, {0x403, true},  {0x490, false}, {0x414, false},
    {0x402, false}, {0x415, false}, {0x400, true},  {0x401, true},  {0x404, false}, {0x416, false}, {0x417, false},
    {0x405, false}, {0x418, false}, {0x40D, true},  {0x406, false}, {0x407, false}, {0x419, false}, {0x408, false},
    {0x41A, false}, {0x40C, true},  {0x41B, false}, {0x409, false}, {0x41C, false}, {0x41D, false}, {0x40A, false},
    {0x41E, false}, {0x41F, false}, {0x420, false}, {0x421, false}, {0x422, false}, {0x40B, false}, {0x423, false},
    {0x40E, false}, {0x424, false}, {0x425, false}, {0x426, false}, {0x427, false}, {0x40F, false}, {0x428, false},
    {0x429, false}, {0x42A, false}, {0x42B, false}, {0x42C, false}, {0x42D, false}, {0x42E, false}, {0x42F, false},
};

// The small letter of a capital: U+0450..U+045F for U+0400..U+040F, U+0430..U+044F for
// U+0410..U+042F, U+0491 for U+0490.
uint32_t SmallOf(uint32_t capital) {
  if (capital < 0x410) return capital + 0x50;
  if (capital < 0x430) return capital + 0x20;
  return capital + 1;
}

}  // namespace

Letter DescribeCyrillic(uint32_t cp) {
  uint32_t capital = cp;
  if (cp >= 0x430 && cp < 0x450)
    capital = cp - 0x20;
  else if (cp >= 0x450 && cp < 0x460)
    capital = cp - 0x50;
  else if (cp == 0x491)
    capital = 0x490;
  uint16_t group = kCyrillicGroups - 1;
  for (const Capital& c : kAlphabet) {
    if (!c.variant) ++group;
    if (c.cp != capital) continue;
    Letter l;
    l.isLetter = true;
    l.isUpper = cp == capital;
    l.isLower = !l.isUpper;
    l.counterpart = l.isUpper ? SmallOf(capital) : capital;
    l.group = group;
    l.variant = c.variant;
    return l;
  }
  return {};
}

}  // namespace lgx
