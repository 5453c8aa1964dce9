// Record sets: bitmaps over record numbers 1..n (bit k - 1 for record k, least significant bit
// first in each byte) that remember which records pass a cursor's filters, so that a filtered
// walk can jump from one passing record to the next without reading the ones between.
//
// A set may depend on up to two watched objects (the index orders whose ranges filled it): it
// keeps the version each had when the set was built, and the tests and scans that use the set
// ask them again, at most once every kWatchCheckMs, whether it still holds. A set that no longer
// matches the data, or a record it does not cover (above highest), answers ErrRecordSetStale.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

// An object a record set can depend on: its first member points at its operation table, whose
// first operation answers the object's version now (a failure counts as a change).
struct WatchedObject;
struct WatchedObjectOps {
  Result (*CurrentVersion)(WatchedObject* self, uint8_t* version);
};
struct WatchedObject {
  const WatchedObjectOps* ops;
};

struct RecordSetWatch {
  WatchedObject* object;  // null: the slot is empty
  uint8_t version;
};

constexpr int kRecordSetWatches = 2;
constexpr uint32_t kWatchCheckMs = 1000;

struct RecordSet {
  RecordSetWatch watches[kRecordSetWatches];
  uint32_t capacity;   // bits in bytes
  uint32_t lowest;     // backward scans stop above it
  uint32_t highest;    // highest record number covered
  uint32_t count;      // set bits
  uint8_t* bytes;      // capacity / 8 bytes, whole 32-bit words
  uint32_t lastCheck;  // tick of the last version check; 0 while nothing is watched
  uint8_t stale;       // a version moved: the set stays stale until it is rebuilt
};

// A growth step of a set: a record past its capacity adds room in steps of this many records.
constexpr uint32_t kRecordSetGrowth = 512000;

// A set for records 1..records, all clear. ErrNoMemory.
Result CreateRecordSet(uint32_t records, RecordSet** set);
void FreeRecordSet(RecordSet* set);

// Sets or clears record n, growing the set until n fits; the record just above highest extends
// the set's coverage. ErrInvalidParameter for record 0, ErrNoMemory when the set cannot grow.
Result SetRecord(RecordSet* set, uint32_t n);
Result ClearRecord(RecordSet* set, uint32_t n);
// Whether record n is set. ErrRecordSetStale when the set is stale or does not cover n.
Result TestRecord(RecordSet* set, uint32_t n, bool* bit);
// The lowest set record above *n (ErrEndOfTable when none up to highest), the highest set
// record below *n (ErrBeginOfTable when none above lowest); ErrRecordSetStale when the set is
// stale.
Result NextRecord(RecordSet* set, uint32_t* n);
Result PreviousRecord(RecordSet* set, uint32_t* n);
uint32_t CountRecords(const RecordSet* set);

// Records 1..n set and everything beyond clear; highest = count = n.
void FillRecordSet(RecordSet* set, uint32_t n);
// Everything clear; highest = n.
void ClearRecordSet(RecordSet* set, uint32_t n);
// Every bit of records 1..n complemented, everything beyond clear; highest = n.
void InvertRecordSet(RecordSet* set, uint32_t n);
// The records of both sets, of either set; the result covers what both sets cover.
void IntersectRecordSets(RecordSet* set, const RecordSet* other);
void UniteRecordSets(RecordSet* set, const RecordSet* other);
// set becomes a copy of other's records, coverage and count (not of its watches). ErrNoMemory
// leaves set as it was.
Result CopyRecordSet(RecordSet* set, const RecordSet* other);
// Resizes an existing set for records 1..records and clears it. ErrNoMemory leaves it as it was.
Result ResetRecordSet(RecordSet* set, uint32_t records);

// Makes the set depend on object at version, and starts the check clock. The same object at
// the same version again is accepted; at another version, or a third object, answers
// ErrRecordSetStale.
Result WatchObject(RecordSet* set, WatchedObject* object, uint8_t version);
// True when a watched object's version moved (asked at most once every kWatchCheckMs); a set
// found stale stays stale.
bool IsRecordSetStale(RecordSet* set);
// True when a slot held object; that slot is emptied.
bool ForgetObject(RecordSet* set, const WatchedObject* object);
void ClearWatches(RecordSet* set);
