// What the batch read (DbfFile slot 23) asks of its caller, which owns the record translation
// and the filters: the copy of a passing record into the output, and the filter answer for a
// record. Both are called with the record as stored, valid only during the call.
#pragma once
#include <cstdint>

struct BatchCopy {
  // Writes one output record of size bytes from the stored record.
  void (*Copy)(void* context, const uint8_t* record, uint8_t* out);
  void* context;
  uint16_t size;
};

struct BatchFilter {
  // 1 pass, 0 fail, -2 stop the batch at this record. inSet: the record set already says the
  // record passes.
  int16_t (*Evaluate)(void* context, const uint8_t* record, uint32_t n, bool inSet);
  void* context;
};
