#include "latin_letters.h"

namespace lgx {
namespace {

// Base letters of U+00C0..U+00DE ('-' for the multiplication sign, '.' for thorn, which
// has no base letter and collates after Z).
constexpr char kLatin1UpperBase[] = "AAAAAAACEEEEIIIIDNOOOOO-OUUUUY.";

LatinLetter Upper(uint32_t lower, char base) { return {true, true, false, lower, base}; }
LatinLetter Lower(uint32_t upper, char base) { return {true, false, true, upper, base}; }

}  // namespace

LatinLetter DescribeLatin(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return Upper(cp + 0x20, static_cast<char>(cp));
  if (cp >= 'a' && cp <= 'z') return Lower(cp - 0x20, static_cast<char>(cp - 0x20));
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) {
    char base = kLatin1UpperBase[cp - 0xC0];
    return Upper(cp + 0x20, base == '.' ? 0 : base);
  }
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
    char base = kLatin1UpperBase[cp - 0xE0];
    return Lower(cp - 0x20, base == '.' ? 0 : base);
  }
  switch (cp) {
    case 0xDF: return Lower(0, 'S');        // sharp s
    case 0xFF: return Lower(0x178, 'Y');    // y diaeresis
    case 0x131: return Lower('I', 'I');     // dotless i
    case 0x152: return Upper(0x153, 'O');   // OE ligature
    case 0x153: return Lower(0x152, 'O');
    case 0x160: return Upper(0x161, 'S');   // S caron
    case 0x161: return Lower(0x160, 'S');
    case 0x178: return Upper(0xFF, 'Y');
    case 0x17D: return Upper(0x17E, 'Z');   // Z caron
    case 0x17E: return Lower(0x17D, 'Z');
    case 0x192: return Lower(0, 'F');       // f hook
    default: return {false, false, false, 0, 0};
  }
}

}  // namespace lgx
