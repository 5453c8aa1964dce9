#include "letters.h"

namespace lgx {
namespace {

// Base letters of U+00C0..U+00DE ('-' for the multiplication sign, '.' for thorn, which
// has no base letter and collates after Z).
constexpr char kLatin1UpperBase[] = "AAAAAAACEEEEIIIIDNOOOOO-OUUUUY.";
// Base letters of U+0100..U+017F (Latin Extended-A).
constexpr char kExtendedABase[] =
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLLLLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUU"
    "UUWWYYYZZZZZZS";
static_assert(sizeof kExtendedABase == 0x80 + 1);
constexpr uint16_t kThornGroup = 26;

Letter Make(uint32_t cp, bool upper, uint32_t counterpart, char base) {
  Letter l;
  l.isLetter = true;
  l.isUpper = upper;
  l.isLower = !upper;
  l.counterpart = counterpart;
  l.base = base == '.' ? 0 : base;
  l.group = l.base ? LatinGroup(l.base) : kThornGroup;
  l.variant = cp >= 0x80;
  return l;
}

Letter ExtendedA(uint32_t cp) {
  const char base = kExtendedABase[cp - 0x100];
  switch (cp) {
    case 0x130: return Make(cp, true, 'i', base);   // I with dot above: its small letter is i
    case 0x131: return Make(cp, false, 'I', base);  // dotless i
    case 0x138: return Make(cp, false, 0, base);    // kra
    case 0x149: return Make(cp, false, 0, base);    // n preceded by apostrophe
    case 0x178: return Make(cp, true, 0xFF, base);  // Y diaeresis
    case 0x17F: return Make(cp, false, 0, base);    // long s
  }
  // Case pairs are neighbours: the capital is the even one below U+0138 and from U+014A to
  // U+0177, the odd one in between and from U+0179 on.
  const bool evenUpper = cp < 0x138 || (cp >= 0x14A && cp < 0x178);
  const bool upper = (cp % 2 == 0) == evenUpper;
  return Make(cp, upper, upper ? cp + 1 : cp - 1, base);
}

}  // namespace

Letter DescribeLatin(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return Make(cp, true, cp + 0x20, static_cast<char>(cp));
  if (cp >= 'a' && cp <= 'z') return Make(cp, false, cp - 0x20, static_cast<char>(cp - 0x20));
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return Make(cp, true, cp + 0x20, kLatin1UpperBase[cp - 0xC0]);
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return Make(cp, false, cp - 0x20, kLatin1UpperBase[cp - 0xE0]);
  if (cp >= 0x100 && cp <= 0x17F) return ExtendedA(cp);
  switch (cp) {
    case 0xDF: return Make(cp, false, 0, 'S');      // sharp s
    case 0xFF: return Make(cp, false, 0x178, 'Y');  // y diaeresis
    case 0x192: return Make(cp, false, 0, 'F');     // f hook
    default: return {};
  }
}

}  // namespace lgx
