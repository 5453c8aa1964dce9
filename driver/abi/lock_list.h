// The list of a cursor's locks (adapter slot 72): the engine's sink receives one 27-byte record
// per lock through its first operation, called as (sink, 0, record, 0, 0, 0); a non-zero
// answer stops the list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

#pragma pack(push, 1)
struct LockListRecord {
  uint16_t kind;      // kLockListRecord, kLockListWrite or kLockListExclusive
  char userName[17];  // at most 14 characters, zero-padded
  uint16_t client;    // the holder's client identifier, low word
  uint32_t record;    // the locked record; 0 for a table lock
  uint16_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(LockListRecord) == 27);
static_assert(offsetof(LockListRecord, client) == 19);
static_assert(offsetof(LockListRecord, record) == 21);

constexpr uint16_t kLockListRecord = 0;
constexpr uint16_t kLockListWrite = 6;
constexpr uint16_t kLockListExclusive = 7;
constexpr size_t kLockListUserNameLength = 14;

struct LockListSink;
struct LockListSinkOps {
  Result (*Accept)(LockListSink* sink, uint16_t zero, const uint8_t* record, uint16_t z1, uint16_t z2, uint16_t z3);
};
struct LockListSink {
  const LockListSinkOps* ops;
};
