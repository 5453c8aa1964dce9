// Where the locks on a DBF file lie: the byte ranges every xBase program that shares the file
// takes, so that ours and theirs exclude each other. Offsets are unsigned 32-bit file offsets;
// record r is locked on the byte r below the guard byte.
#pragma once
#include <cstdint>

namespace dbf {

// Held briefly around each record-lock grant, and by a holder of the guard lock (appends).
constexpr uint32_t kGuardByte = 0xEFFFFFFE;
// Held by a holder of the mark lock (appends).
constexpr uint32_t kMarkByte = 0xEFFFFFFF;
// The table write lock covers the guard and the mark byte.
constexpr uint32_t kTableLockStart = kGuardByte;
constexpr uint32_t kTableLockLength = 2;
// The bytes of records 1 .. 1,000,000,000, tested (taken and released at once) while a table
// write lock is granted, to prove that no other program holds a record lock.
constexpr uint32_t kRecordRegionLength = 1000000000;
constexpr uint32_t kRecordRegionStart = kGuardByte - kRecordRegionLength;
static_assert(kRecordRegionStart == 0xB46535FE);

constexpr uint32_t RecordLockOffset(uint32_t record) { return kGuardByte - record; }
// The record whose lock byte lies at offset (inside the record region).
constexpr uint32_t RecordAtLockOffset(uint32_t offset) { return kGuardByte - offset; }

}  // namespace dbf
