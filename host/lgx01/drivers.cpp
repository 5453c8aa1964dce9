/*
 * Builds the per-byte tables of the drivers from their list entries and finds drivers by name or
 * id. For each driver the character tables come first, because the collation keys read the digit
 * and letter flags set there. The whole set is built at the first DriverAt call and only read
 * afterwards; counting and finding use the definition list and build nothing.
 */
#include "drivers.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

#include "code_pages.h"
#include "driver_list.h"
#include "letters.h"

namespace lgx {
namespace {

uint8_t SoundClass(char base) {
  switch (base) {
    case 'B':
    case 'F':
    case 'P':
    case 'V': return 1;
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z': return 2;
    case 'D':
    case 'T': return 3;
    case 'L': return 4;
    case 'M':
    case 'N': return 5;
    case 'R': return 6;
    default: return 0;
  }
}

// The byte of code page cp that holds code point u, or -1.
int ByteOf(uint16_t cp, uint32_t u) {
  // ToUnicode gives 0xFFFD for undefined bytes, so without this test the search would match the
  // first undefined byte.
  if (u == 0xFFFD) return -1;
  for (int b = 0; b < 256; ++b)
    if (ToUnicode(cp, static_cast<uint8_t>(b)) == u) return b;
  return -1;
}

void BuildTranslation(Driver& d) {
  for (int b = 0; b < 256; ++b) {
    if (d.codePage == d.ansiCodePage || b < 0x80) {
      d.toAnsi[b] = d.toOem[b] = static_cast<uint8_t>(b);
      continue;
    }
    // The two tables are indexed from opposite sides: toAnsi by the driver's byte, toOem by the
    // ANSI byte. In code page 437 byte 0x80 is U+00C7, so under 1252 toAnsi[0x80] is 0xC7 and
    // toOem[0xC7] is 0x80.
    int ansi = ByteOf(d.ansiCodePage, ToUnicode(d.codePage, static_cast<uint8_t>(b)));
    int oem = ByteOf(d.codePage, ToUnicode(d.ansiCodePage, static_cast<uint8_t>(b)));
    d.toAnsi[b] = ansi < 0 ? kNoEquivalent : static_cast<uint8_t>(ansi);
    d.toOem[b] = oem < 0 ? kNoEquivalent : static_cast<uint8_t>(oem);
  }
}

void BuildCharacters(Driver& d, const DriverDef& def) {
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    d.toUpper[b] = d.toLower[b] = byte;
    d.flags[b] = (b >= '0' && b <= '9') ? kDigit : 0;
    d.sound[b] = 0;
    Letter l = DescribeLetter(ToUnicode(d.codePage, byte));
    // A high letter that the filter rejects keeps the defaults above: no flags, no sound class,
    // and itself as both cases.
    if (!l.isLetter || (b >= 0x80 && def.keepHighLetter && !def.keepHighLetter(byte))) continue;
    d.flags[b] = kLetter | (l.isUpper ? kUpper : 0) | (l.isLower ? kLower : 0);
    d.sound[b] = SoundClass(l.base);
    // The other case may be missing from the code page: 437 holds U+00E1 but not U+00C1, so
    // toUpper leaves that byte as it is.
    int other = l.counterpart ? ByteOf(d.codePage, l.counterpart) : -1;
    if (other < 0) continue;
    (l.isUpper ? d.toLower : d.toUpper)[b] = static_cast<uint8_t>(other);
  }
}

// Collation order of one byte: primary groups are controls, blanks, other symbols (by code
// point), digits, then letters by alphabet group, the language's own letters after their base
// letter; within a group the plain letter comes first, then its other forms by code point,
// capitals before small ones.
using SortKey = std::tuple<std::pair<int, uint32_t>, std::tuple<int, uint32_t, int>, int>;

SortKey CollationKey(const Driver& d, const DriverDef& def, uint8_t b) {
  const uint32_t u = ToUnicode(d.codePage, b);
  if (u == 0xFFFD || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return {{0, b}, {0, 0, 0}, b};
  if (u == 0x20 || u == 0xA0) return {{1, 0}, {0, 0, 0}, b};
  if (d.flags[b] & kDigit) return {{3, u}, {0, 0, 0}, b};
  if (!(d.flags[b] & kLetter)) return {{2, u}, {0, 0, 0}, b};
  const Letter l = DescribeLetter(u);
  const uint32_t capital = l.isUpper || l.counterpart == 0 ? u : l.counterpart;
  // Eight places per group leave room for the letters a language sorts after a base letter.
  uint32_t group = l.group * 8u;
  bool variant = l.variant;
  for (const OwnLetter& own : def.ownLetters)
    if (own.capital == capital) {
      group = LatinGroup(own.after) * 8u + own.place;
      variant = false;
    }
  // In the group of A the middle parts run (0, 0x41, 0) for A, (0, 0x41, 1) for a, then (1, 0xC1,
  // 0) for U+00C1 and (1, 0xC1, 1) for U+00E1. The final b keeps any two keys distinct, so the
  // sort has just one possible result.
  return {{4, group}, {variant ? 1 : 0, capital, l.isLower ? 1 : 0}, b};
}

void BuildCollation(Driver& d, const DriverDef& def) {
  if (def.byteOrder) {
    for (int b = 0; b < 256; ++b) d.weight[b] = d.primary[b] = static_cast<uint8_t>(b);
    return;
  }
  std::array<SortKey, 256> keys;
  std::array<uint8_t, 256> order;
  for (int b = 0; b < 256; ++b) {
    keys[b] = CollationKey(d, def, static_cast<uint8_t>(b));
    order[b] = static_cast<uint8_t>(b);
  }
  std::sort(order.begin(), order.end(), [&](uint8_t x, uint8_t y) { return keys[x] < keys[y]; });
  int group = -1;
  for (int rank = 0; rank < 256; ++rank) {
    const uint8_t b = order[rank];
    // Only the first key part opens a new group, so A, a and their accented forms share a primary
    // value while each has its own weight. There are at most 256 groups, so both values fit a
    // byte.
    if (rank == 0 || std::get<0>(keys[b]) != std::get<0>(keys[order[rank - 1]])) ++group;
    d.weight[b] = static_cast<uint8_t>(rank);
    d.primary[b] = static_cast<uint8_t>(group);
  }
}

// The vector gets its full size before the loop and is not resized later, so the pointers that
// Resolve hands out to its elements stay valid.
struct DriverSet {
  std::vector<Driver> drivers;
  DriverSet() : drivers(DriverDefs().size()) {
    for (size_t i = 0; i < drivers.size(); ++i) {
      const DriverDef& def = DriverDefs()[i];
      Driver& d = drivers[i];
      d.name = def.name;
      d.language = def.language;
      d.id = def.id;
      d.codePage = def.codePage;
      d.ansiCodePage = def.ansiCodePage;
      d.byteOrder = def.byteOrder;
      BuildCharacters(d, def);
      BuildTranslation(d);
      BuildCollation(d, def);
    }
  }
};

const DriverSet& Drivers() {
  // A function-local static is built once, even when several threads make the first call together.
  static const DriverSet set;
  return set;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

}  // namespace

size_t DriverCount() { return DriverDefs().size(); }

// The index is not checked here; callers keep it below DriverCount().
const Driver& DriverAt(size_t index) { return Drivers().drivers[index]; }

int FindDriverByName(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < DriverDefs().size(); ++i)
    if (SameNameIgnoringCase(name, DriverDefs()[i].name)) return static_cast<int>(i);
  return -1;
}

int FindDriverById(uint16_t id) {
  for (size_t i = 0; i < DriverDefs().size(); ++i)
    if (DriverDefs()[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace lgx
