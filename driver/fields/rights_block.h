// The table rights of a cursor on a protected table whose user lacks some right.
#pragma once
#include <cstdint>

struct RightsBlock {
  uint16_t insert;  // 1 = granted
  uint16_t modify;
  uint16_t remove;
  uint16_t read;
};
static_assert(sizeof(RightsBlock) == 8);

// Field rights, kept in the rights word of a field descriptor.
constexpr uint16_t kFieldRightFull = 0;
constexpr uint16_t kFieldRightReadOnly = 1;
constexpr uint16_t kFieldRightNone = 2;
