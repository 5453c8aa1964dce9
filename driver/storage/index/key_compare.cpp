/*
 * Orders index keys and makes the bound keys of open ranges. MakeKeyOrder settles from key type,
 * direction and language driver whether character keys need collation and which characters fill
 * the bounds; the comparing and filling functions then work from that KeyOrder. Collated
 * comparisons overwrite both halves of the shared g_driver work buffer.
 */
#include "storage/index/key_compare.h"

#include <cfloat>
#include <cstring>

#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "keys/key_description.h"
#include "keys/make_key.h"
#include "keys/numeric_key.h"
#include "lgx01.h"

namespace {

constexpr char kDefaultLangDriver[] = "VL437US0";

// A driver whose name the engine cannot give counts as not default, so its character keys are
// collated.
bool IsDefaultLangDriver(uint32_t ld) {
  if (ld == 0) return true;
  char name[34] = {};
  return EngineLdGetName(ld, name) == 0 && std::strcmp(name, kDefaultLangDriver) == 0;
}

int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

int CompareAscending(const KeyOrder& order, const uint8_t* a, const uint8_t* b, uint16_t length) {
  switch (order.keyType) {
    case kKeyBcd: return CompareNumericKeys(a, b);
    case kKeyDouble: {
      const double x = DoubleKeyOf(a), y = DoubleKeyOf(b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    default: break;
  }
  if (!order.collate) return Sign(std::memcmp(a, b, length));
  // Both operands go into the halves of the work buffer for the language driver.
  if (length > kWorkBufferHalf) length = kWorkBufferHalf;
  std::memcpy(g_driver.workBuffer, a, length);
  std::memcpy(g_driver.workBufferHigh, b, length);
  return Sign(lgx01::CompareKeys(order.langDriver, g_driver.workBuffer, g_driver.workBufferHigh, length));
}

}  // namespace

KeyOrder MakeKeyOrder(uint16_t keyType, bool descending, uint32_t langDriver) {
  KeyOrder order{keyType, descending, false, langDriver, 0x00, 0xFF};
  if (keyType == kKeyCharacter && !IsDefaultLangDriver(langDriver)) {
    // The characters 1..255 that collate lowest and highest.
    order.collate = true;
    order.firstFill = order.lastFill = 1;
    // The counter is wider than a byte so that it can reach 256 and end the loop. Strict
    // comparisons keep the lower code where characters collate equal.
    for (unsigned c = 2; c < 256; ++c) {
      const uint8_t x = static_cast<uint8_t>(c);
      if (EngineLdCompareChars(langDriver, &x, &order.firstFill, 1) < 0) order.firstFill = x;
      if (EngineLdCompareChars(langDriver, &x, &order.lastFill, 1) > 0) order.lastFill = x;
    }
  }
  // CompareKeys swaps the operands of a descending tag, so its first character is the one that
  // collates highest: without collation firstFill becomes 0xFF and lastFill 0x00.
  if (descending) {
    const uint8_t t = order.firstFill;
    order.firstFill = order.lastFill;
    order.lastFill = t;
  }
  return order;
}

int CompareKeys(const KeyOrder& order, const uint8_t* search, const uint8_t* entry, uint16_t length) {
  return order.descending ? CompareAscending(order, entry, search, length)
                          : CompareAscending(order, search, entry, length);
}

void FillLowKey(const KeyOrder& order, uint8_t* key, uint16_t keyLength) {
  // The numeric writers are given no length, so they run only when the key has room for their full
  // form; a shorter key gets the byte fill.
  if (order.keyType == kKeyBcd && keyLength >= kNumericKeyLength) return SmallestNumericKey(key);
  if (order.keyType == kKeyDouble && keyLength >= kDoubleKeyLength) return PutDoubleKey(-DBL_MAX, key);
  std::memset(key, order.firstFill, keyLength);
}

void FillHighKey(const KeyOrder& order, uint8_t* key, uint16_t keyLength) {
  if (order.keyType == kKeyBcd && keyLength >= kNumericKeyLength) return LargestNumericKey(key);
  if (order.keyType == kKeyDouble && keyLength >= kDoubleKeyLength) return PutDoubleKey(DBL_MAX, key);
  std::memset(key, order.lastFill, keyLength);
}
