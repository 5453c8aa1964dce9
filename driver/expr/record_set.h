// Record sets: bitmaps over record numbers 1..n (bit k - 1 for record k, least significant bit
// first in each byte) that remember which records pass a cursor's filters, so that a filtered
// walk can jump from one passing record to the next without reading the ones between.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct RecordSet {
  uint32_t capacity;  // bits in bytes
  uint32_t lowest;    // backward scans stop above it
  uint32_t highest;   // highest record number covered
  uint32_t count;     // set bits
  uint8_t* bytes;     // capacity / 8 bytes, whole 32-bit words
};

// A growth step of a set: a record past its capacity adds room for this many records.
constexpr uint32_t kRecordSetGrowth = 512000;

// A set for records 1..records, all clear. ErrNoMemory.
Result CreateRecordSet(uint32_t records, RecordSet** set);
void FreeRecordSet(RecordSet* set);

// Sets or clears record n, growing the set by one step when n lies past its capacity; n = 0 or
// a record still past the grown capacity answers ErrInvalidParameter.
Result SetRecord(RecordSet* set, uint32_t n);
Result ClearRecord(RecordSet* set, uint32_t n);
// Whether record n is set (records outside the set are clear).
bool TestRecord(const RecordSet* set, uint32_t n);
// The lowest set record above *n (ErrEndOfTable when none up to highest), the highest set
// record below *n (ErrBeginOfTable when none above lowest).
Result NextRecord(const RecordSet* set, uint32_t* n);
Result PreviousRecord(const RecordSet* set, uint32_t* n);
uint32_t CountRecords(const RecordSet* set);

// Records 1..n set and everything beyond clear.
void FillRecordSet(RecordSet* set, uint32_t n);
// The records of both sets; the bits of other beyond set's capacity are ignored.
void IntersectRecordSets(RecordSet* set, const RecordSet* other);
// Resizes an existing set for records 1..records and clears it. ErrNoMemory leaves it as it was.
Result ResetRecordSet(RecordSet* set, uint32_t records);
