/*
 * Keeps one bit per record in a byte array, together with the number of set bits and the highest
 * record covered. Single changes keep the count in step bit by bit, while inversion, intersection
 * and union work on whole bytes and recount afterwards. TestRecord and the two scans first ask
 * IsRecordSetStale, which compares the watched objects' versions from time to time and remembers a
 * mismatch in the set. Sizes are kept to whole 32-bit words, which is what lets Word and the scans
 * read a word at a time.
 */
#include "expr/record_set.h"

#include <bit>
#include <cstring>

#include "engine/binding.h"

namespace {

// Room for the records asked for and a margin, so that appends rarely grow the set, in whole
// 32-bit words.
uint64_t BytesFor(uint32_t records) { return ((static_cast<uint64_t>(records) + 64007) / 8 + 3) & ~uint64_t{3}; }

Result Allocate(uint64_t bytes, uint8_t** out) {
  if (bytes > 0xFFFFFFF0u) return ErrNoMemory;
  *out = static_cast<uint8_t*>(EngineAllocZeroed(1, static_cast<uint32_t>(bytes)));
  return *out ? Result{0} : Result{ErrNoMemory};
}

// Replaces the bytes with a zeroed block of bytes, keeping the bits that fit.
Result Resize(RecordSet* set, uint64_t bytes) {
  // The new block is obtained before anything in the set changes, so a failure leaves the set
  // intact. Count and highest are not adjusted here: growing loses no bits, and the callers that
  // may shrink the set overwrite both.
  uint8_t* fresh = nullptr;
  if (Result r = Allocate(bytes, &fresh)) return r;
  const uint64_t kept = bytes < set->capacity / 8 ? bytes : set->capacity / 8;
  std::memcpy(fresh, set->bytes, static_cast<size_t>(kept));
  EngineFree(set->bytes);
  set->bytes = fresh;
  set->capacity = static_cast<uint32_t>(bytes * 8);
  return 0;
}

// Grows the set in whole steps until record n fits.
Result Grow(RecordSet* set, uint32_t n) {
  if (n <= set->capacity) return 0;
  // Rounds the shortfall up to whole steps: with capacity 64128, record 64129 is one short, takes
  // one step of 64000 bytes and brings the capacity to 576128.
  const uint64_t steps = (static_cast<uint64_t>(n) - set->capacity + kRecordSetGrowth - 1) / kRecordSetGrowth;
  return Resize(set, static_cast<uint64_t>(set->capacity) / 8 + steps * (kRecordSetGrowth / 8));
}

// Bits of the set's words in record order: bit i of word w stands for record 32 w + i + 1.
uint32_t Word(const RecordSet* set, uint32_t index) {
  const uint8_t* p = set->bytes + static_cast<size_t>(index) * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Recount(RecordSet* set) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < set->capacity / 32; ++i) count += static_cast<uint32_t>(std::popcount(Word(set, i)));
  set->count = count;
}

// Clears every bit above record n.
void ClearAbove(RecordSet* set, uint32_t n) {
  if (n >= set->capacity) return;
  static constexpr uint8_t kLowBits[8] = {0, 1, 3, 7, 15, 31, 63, 127};
  uint32_t byte = n / 8;
  // For n = 10, byte 1 keeps its two low bits, records 9 and 10; for n = 16 the mask is 0 and byte
  // 2 is cleared whole.
  set->bytes[byte] &= kLowBits[n % 8];
  std::memset(set->bytes + byte + 1, 0, set->capacity / 8 - byte - 1);
}

Result Change(RecordSet* set, uint32_t n, bool on) {
  if (n == 0) return ErrInvalidParameter;
  // Clearing a record can grow the set too, since a clear bit is also a decision that may extend
  // highest.
  if (Result r = Grow(set, n)) return r;
  uint8_t& byte = set->bytes[(n - 1) / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << ((n - 1) % 8));
  // The count moves only when the bit really flips, so setting a record twice counts it once.
  // Adding the converted -1 wraps around to a subtraction of one.
  if (static_cast<bool>(byte & mask) != on) {
    byte ^= mask;
    set->count += on ? 1 : static_cast<uint32_t>(-1);
  }
  // The set covers 1..highest without a gap: a record further out is held, but the ones between
  // stay uncovered until they are decided.
  if (n == set->highest + 1) set->highest = n;
  return 0;
}

uint32_t Now() {
  const uint32_t now = EngineTickCount();
  return now ? now : 1;  // 0 stands for no watch
}

}  // namespace

Result CreateRecordSet(uint32_t records, RecordSet** set) {
  *set = nullptr;
  auto* s = static_cast<RecordSet*>(EngineAllocZeroed(1, sizeof(RecordSet)));
  if (!s) return ErrNoMemory;
  uint64_t bytes = BytesFor(records);
  if (Result r = Allocate(bytes, &s->bytes)) {
    EngineFree(s);
    return r;
  }
  s->capacity = static_cast<uint32_t>(bytes * 8);
  s->highest = records;
  *set = s;
  return 0;
}

void FreeRecordSet(RecordSet* set) {
  if (!set) return;
  EngineFree(set->bytes);
  EngineFree(set);
}

Result ResetRecordSet(RecordSet* set, uint32_t records) {
  const uint64_t bytes = BytesFor(records);
  if (bytes * 8 != set->capacity) {
    if (Result r = Resize(set, bytes)) return r;
  }
  // Needed even after a resize, because Resize carries the old bits over.
  std::memset(set->bytes, 0, set->capacity / 8);
  set->lowest = 0;
  set->highest = records;
  set->count = 0;
  return 0;
}

Result SetRecord(RecordSet* set, uint32_t n) { return Change(set, n, true); }
Result ClearRecord(RecordSet* set, uint32_t n) { return Change(set, n, false); }

Result TestRecord(RecordSet* set, uint32_t n, bool* bit) {
  *bit = false;
  if (IsRecordSetStale(set) || n > set->highest || n > set->capacity) return ErrRecordSetStale;
  if (n == 0) return 0;
  *bit = set->bytes[(n - 1) / 8] >> ((n - 1) % 8) & 1;
  return 0;
}

// Record k is bit k - 1, so *n is itself the index of the next record's bit, and 0 starts at the
// first record. From 5 with record 40 the next one set, word 0 has nothing left, bit jumps to 32,
// and bit 7 of word 1 gives index 39, record 40. When nothing is found *n keeps its value.
Result NextRecord(RecordSet* set, uint32_t* n) {
  if (IsRecordSetStale(set)) return ErrRecordSetStale;
  const uint32_t limit = set->highest < set->capacity ? set->highest : set->capacity;
  // Bit index of the record after *n; whole zero words are passed at once.
  uint32_t bit = *n;
  while (bit < limit) {
    const uint32_t word = Word(set, bit / 32) >> (bit % 32);
    if (word) {
      const uint32_t found = bit + static_cast<uint32_t>(std::countr_zero(word));
      // The last word may hold set bits for records above highest.
      if (found >= limit) break;
      *n = found + 1;
      return 0;
    }
    bit = (bit / 32 + 1) * 32;
  }
  return ErrEndOfTable;
}

Result PreviousRecord(RecordSet* set, uint32_t* n) {
  if (IsRecordSetStale(set)) return ErrRecordSetStale;
  // Without this test *n - 1 would wrap around and the scan would start at the top of the set.
  if (*n == 0) return ErrBeginOfTable;
  // Records 1..top lie below *n and inside the set.
  uint32_t top = *n - 1 < set->capacity ? *n - 1 : set->capacity;
  while (top > set->lowest) {
    const uint32_t index = (top - 1) / 32;
    // Shifting left puts record top in bit 31 and drops the ones above it, so the leading zeros
    // are the distance down. From *n = 41 with record 35 the next one set, top is 40, the shift is
    // 24, and five leading zeros lead to index 34, record 35.
    const uint32_t shift = 31 - (top - 1) % 32;
    const uint32_t word = Word(set, index) << shift;
    if (word) {
      const uint32_t found = top - 1 - static_cast<uint32_t>(std::countl_zero(word));
      if (found + 1 <= set->lowest) break;
      *n = found + 1;
      return 0;
    }
    top = index * 32;
  }
  return ErrBeginOfTable;
}

uint32_t CountRecords(const RecordSet* set) { return set->count; }

void FillRecordSet(RecordSet* set, uint32_t n) {
  if (n > set->capacity) n = set->capacity;
  std::memset(set->bytes, 0xFF, (n + 7) / 8);
  std::memset(set->bytes + (n + 7) / 8, 0, set->capacity / 8 - (n + 7) / 8);
  ClearAbove(set, n);
  set->count = n;
  set->highest = n;
}

void ClearRecordSet(RecordSet* set, uint32_t n) {
  std::memset(set->bytes, 0, set->capacity / 8);
  set->count = 0;
  set->highest = n < set->capacity ? n : set->capacity;
}

void InvertRecordSet(RecordSet* set, uint32_t n) {
  if (n > set->capacity) n = set->capacity;
  for (uint32_t i = 0; i < set->capacity / 8; ++i) set->bytes[i] = static_cast<uint8_t>(~set->bytes[i]);
  // The complement also flipped the bits above n; they have to go before the recount.
  ClearAbove(set, n);
  Recount(set);
  set->highest = n;
}

void IntersectRecordSets(RecordSet* set, const RecordSet* other) {
  const uint32_t shared = set->capacity < other->capacity ? set->capacity : other->capacity;
  for (uint32_t i = 0; i < set->capacity / 8; ++i) set->bytes[i] &= i < shared / 8 ? other->bytes[i] : 0;
  if (other->highest < set->highest) set->highest = other->highest;
  Recount(set);
}

void UniteRecordSets(RecordSet* set, const RecordSet* other) {
  const uint32_t shared = set->capacity < other->capacity ? set->capacity : other->capacity;
  for (uint32_t i = 0; i < shared / 8; ++i) set->bytes[i] |= other->bytes[i];
  if (other->highest < set->highest) set->highest = other->highest;
  // A record that only one set covers is undecided in the union: with highest 100 and 60, the bits
  // of records 61 to 100 are dropped.
  ClearAbove(set, set->highest);
  Recount(set);
}

Result CopyRecordSet(RecordSet* set, const RecordSet* other) {
  if (set->capacity != other->capacity)
    if (Result r = Resize(set, other->capacity / 8)) return r;
  std::memcpy(set->bytes, other->bytes, other->capacity / 8);
  set->lowest = other->lowest;
  set->highest = other->highest;
  set->count = other->count;
  return 0;
}

Result WatchObject(RecordSet* set, WatchedObject* object, uint8_t version) {
  RecordSetWatch* free = nullptr;
  // The search goes through the slots before a free one is taken, so an object held in the second
  // slot is not entered again in an empty first one.
  for (RecordSetWatch& w : set->watches) {
    if (w.object == object) return w.version == version ? Result{0} : Result{ErrRecordSetStale};
    if (!w.object && !free) free = &w;
  }
  if (!free) return ErrRecordSetStale;
  *free = RecordSetWatch{object, version};
  if (!set->lastCheck) set->lastCheck = Now();
  return 0;
}

bool IsRecordSetStale(RecordSet* set) {
  if (set->stale) return true;
  if (!set->lastCheck) return false;
  const uint32_t now = Now();
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. Until the
  // interval is over, a changed version goes unnoticed.
  if (now - set->lastCheck < kWatchCheckMs) return false;
  set->lastCheck = now;
  for (RecordSetWatch& w : set->watches) {
    if (!w.object) continue;
    uint8_t version = 0;
    if (w.object->ops->CurrentVersion(w.object, &version) != 0 || version != w.version) {
      set->stale = 1;
      return true;
    }
  }
  return false;
}

bool ForgetObject(RecordSet* set, const WatchedObject* object) {
  bool held = false;
  for (RecordSetWatch& w : set->watches) {
    // The null test keeps a null object from matching the empty slots.
    if (w.object && w.object == object) {
      w = RecordSetWatch{};
      held = true;
    }
  }
  return held;
}

void ClearWatches(RecordSet* set) {
  for (RecordSetWatch& w : set->watches) w = RecordSetWatch{};
}
