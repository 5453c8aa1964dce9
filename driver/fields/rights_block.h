// The table rights of a cursor on a protected table whose user lacks some right.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"

struct RightsBlock {
  uint16_t insert;  // 1 = granted
  uint16_t modify;
  uint16_t remove;
  uint16_t read;
};
static_assert(sizeof(RightsBlock) == 8);
