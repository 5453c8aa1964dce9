// Field descriptors for the tables that tests, benchmarks and fuzz targets build: a named
// record field whose width serves as its units and its length.
#pragma once
#include <cstring>

#include "frame/field_desc.h"

inline FieldDesc RecordField(const char* name, uint16_t type, uint16_t width, uint16_t decimals, uint16_t offset,
                             uint16_t number = 0) {
  FieldDesc d{};
  d.number = number;
  std::strncpy(d.name, name, sizeof d.name - 1);
  d.type = type;
  d.units1 = width;
  d.units2 = decimals;
  d.offset = offset;
  d.length = width;
  return d;
}
