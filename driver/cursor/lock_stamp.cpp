/*
 * Writes the current time, date and user name into the lock field of a record image in memory;
 * storing the image is left to the caller. Both record-level functions find the field through
 * LockFieldOf and pass its bytes to StampLockField. They differ in where the count continues from:
 * the image itself or the record's previous state.
 */
#include "cursor/lock_stamp.h"

#include <cstring>

#include "abi/byte_order.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"

namespace {
// Count (2 bytes), time (3) and date (3); the user name gets the width beyond them.
constexpr uint16_t kStampHeader = 8;
constexpr size_t kUserNameRoom = 256;
}  // namespace

void StampLockField(uint8_t* field, uint16_t width, bool counted) {
  // Two blanks would load as 0x2020, so a fresh field would count on from 8224 instead of 0.
  if (field[0] == ' ' && field[1] == ' ') field[0] = field[1] = 0;
  if (counted) StoreLe16(field, static_cast<uint16_t>(LoadLe16(field) + 1));
  uint16_t hours = 0, minutes = 0, milliseconds = 0;
  EngineGetTime(&hours, &minutes, &milliseconds);
  field[2] = static_cast<uint8_t>(hours);
  field[3] = static_cast<uint8_t>(minutes);
  field[4] = static_cast<uint8_t>(milliseconds / 1000);
  EngineDate date{};
  EngineGetDate(&date);
  // One byte holds the years since 1900: 2024 is stored as 124.
  field[5] = static_cast<uint8_t>((date.year - 1900) & 0xFF);
  field[6] = static_cast<uint8_t>(date.month);
  field[7] = static_cast<uint8_t>(date.day);
  if (width <= kStampHeader) return;
  char name[kUserNameRoom] = {};
  if (EngineGetUserName(name) != 0) name[0] = 0;
  name[kUserNameRoom - 1] = 0;
  size_t room = width - kStampHeader;
  size_t n = std::strlen(name);
  // A longer name is cut and a shorter one padded with blanks, without a terminator: width 24
  // leaves 16 bytes.
  if (n > room) n = room;
  std::memcpy(field + kStampHeader, name, n);
  std::memset(field + kStampHeader + n, ' ', room - n);
}

namespace {

// The table's lock field, when it has a valid one.
const FieldDesc* LockFieldOf(const DbfFile* file) {
  if (!file->hasLockField || file->lockFieldNo == 0 || file->lockFieldNo > file->fieldCount) return nullptr;
  const FieldDesc& d = file->nativeDescs[file->lockFieldNo - 1];
  // The stamp writes eight bytes unconditionally, so a narrower field, or one reaching past the
  // record, is refused.
  if (d.length < kStampHeader || static_cast<uint32_t>(d.offset) + d.length > file->recordLength) return nullptr;
  return &d;
}

}  // namespace

bool StampRecordLockField(const DbfFile* file, uint8_t* record, bool counted) {
  const FieldDesc* d = LockFieldOf(file);
  if (!d) return false;
  StampLockField(record + d->offset, d->length, counted);
  return true;
}

bool StampChangedLockField(const DbfFile* file, const uint8_t* previous, uint8_t* record) {
  const FieldDesc* d = LockFieldOf(file);
  if (!d) return false;
  // Must precede the stamp, which counts on from the bytes it finds: a previous count of 7 becomes
  // 8.
  std::memcpy(record + d->offset, previous + d->offset, d->length);
  StampLockField(record + d->offset, d->length, true);
  return true;
}
