// The language drivers we ship (driver_list.h) and their per-byte tables, built once from the
// code-page charts and the letter data.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lgx {

enum CharFlags : uint8_t { kLetter = 1, kDigit = 2, kUpper = 4, kLower = 8 };

struct Driver {
  const char* name;
  const char* language;
  uint16_t id;  // the id byte stored in table headers
  uint16_t codePage;
  uint16_t ansiCodePage;  // the other side of toAnsi and toOem
  bool byteOrder;
  uint8_t flags[256];
  uint8_t toUpper[256];
  uint8_t toLower[256];
  uint8_t sound[256];   // sound class 1..6, 0 for none
  uint8_t toAnsi[256];  // the driver's code page to its ANSI code page
  uint8_t toOem[256];   // the ANSI code page to the driver's code page
  // Collation: weight is a total order of the bytes (the key collation compares it byte by
  // byte); primary folds letter case and accents. Byte-ordered drivers have both equal to
  // the byte.
  uint8_t weight[256];
  uint8_t primary[256];
};

// The byte that stands in for a character the other code page does not have.
constexpr uint8_t kNoEquivalent = '?';

size_t DriverCount();
const Driver& DriverAt(size_t index);
// The index of the driver with this name (ASCII case ignored) or id, or -1.
int FindDriverByName(const char* name);
int FindDriverById(uint16_t id);

}  // namespace lgx
