// Field descriptors for the tables that tests, benchmarks and fuzz targets build: a named
// record field whose width serves as its units and its length.
#pragma once
#include <cstring>
#include <string>

#include "abi/field_desc.h"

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

// Writes text, blank-padded or cut to the field's width, into the named field of record; false
// when no field has that name.
inline bool PutFieldText(std::string& record, const FieldDesc* fields, size_t count, const char* name,
                         const std::string& text) {
  for (size_t i = 0; i < count; ++i) {
    const FieldDesc& f = fields[i];
    if (std::strcmp(f.name, name) != 0) continue;
    std::string padded = text;
    padded.resize(f.units1, ' ');
    record.replace(f.offset, f.units1, padded);
    return true;
  }
  return false;
}
