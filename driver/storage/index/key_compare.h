// How a tag orders its keys: character keys by bytes (the default language driver) or by the
// language driver's key collation over the work buffer's halves, 12-byte decimal keys and
// doubles by value; descending tags swap the operands. Also the lowest and highest keys that
// bound open ranges.
#pragma once
#include <cstdint>

struct KeyOrder {
  uint16_t keyType;  // 0x201, 0x211 or 0x210
  bool descending;
  bool collate;  // character keys of a language driver other than the default one
  uint32_t langDriver;
  uint8_t firstFill;  // the characters that collate lowest and highest (exchanged when descending)
  uint8_t lastFill;
};

// The order of a tag's keys under a language driver (0: none).
KeyOrder MakeKeyOrder(uint16_t keyType, bool descending, uint32_t langDriver);

// < 0 when search sorts before entry, 0 when equal, > 0 after, over length bytes (at most 255).
int CompareKeys(const KeyOrder& order, const uint8_t* search, const uint8_t* entry, uint16_t length);

void FillLowKey(const KeyOrder& order, uint8_t* key, uint16_t keyLength);
void FillHighKey(const KeyOrder& order, uint8_t* key, uint16_t keyLength);
