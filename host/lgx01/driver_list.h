// The language drivers we ship, as data: name, id byte, code pages, language and collation.
// drivers.cpp builds each one's per-byte tables from this list.
#pragma once
#include <cstdint>
#include <span>

namespace lgx {

// A letter that the language sorts as a letter of its own, after a base letter (the Swedish
// Å, Ä, Ö after Z; the Spanish Ñ after N) rather than with it. Letters of one place sort
// together; the small letter follows its capital.
struct OwnLetter {
  uint32_t capital;
  char after;     // 'A'..'Z'
  uint8_t place;  // 1..7: the order among the letters after the same base letter
};

struct DriverDef {
  const char* name;
  uint16_t id;  // the id byte other programs write for this code page and language
  uint16_t codePage;
  uint16_t ansiCodePage;  // the Windows code page of its OEM/ANSI translation
  const char* language;
  bool byteOrder;  // every collation is unsigned byte order
  std::span<const OwnLetter> ownLetters;
  bool (*keepHighLetter)(uint8_t b);  // null keeps every letter of the code page
};

std::span<const DriverDef> DriverDefs();

}  // namespace lgx
