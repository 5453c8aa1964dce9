// Converters of DATE fields ("YYYYMMDD" <-> the engine's day number) and of the
// lock-information field, whose bytes hold a change count, a time, a date and a user name.
#include <cstring>

#include "engine/binding.h"
#include "fields/field_bytes.h"
#include "fields/field_convert.h"

namespace {

constexpr uint16_t kDateWidth = 8;
constexpr int32_t kOpenEndDate = static_cast<int32_t>(0x80000000u);
constexpr uint16_t kLockFixedPart = 8;
constexpr size_t kLockNameMax = 12;

// The digits of a date part; a blank contributes nothing. False for any other character.
bool DatePart(const uint8_t* text, size_t n, uint16_t* part) {
  uint16_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == ' ') continue;
    if (text[i] < '0' || text[i] > '9') return false;
    v = static_cast<uint16_t>(v * 10 + (text[i] - '0'));
  }
  *part = v;
  return true;
}

// The low `n` decimal digits of v, zero-padded.
void PutDigits(uint8_t* out, uint32_t v, size_t n) {
  for (size_t i = n; i > 0; --i, v /= 10) out[i - 1] = static_cast<uint8_t>('0' + v % 10);
}

void StoreDate(void* value, int32_t date) {
  if (value) std::memcpy(value, &date, sizeof date);
}

}  // namespace

Result DateGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  StoreDate(value, 0);
  if (width < kDateWidth) return AllBlank(field, width) ? ErrFieldBlank : ErrValueDoesNotFit;
  if (AllBlank(field, kDateWidth)) return ErrFieldBlank;
  uint16_t year, month, day;
  if (!DatePart(field, 4, &year) || !DatePart(field + 4, 2, &month) || !DatePart(field + 6, 2, &day))
    return ErrValueDoesNotFit;
  const int32_t date = EngineEncodeDate(month, day, year);
  if (date == 0) return ErrValueDoesNotFit;
  StoreDate(value, date);
  return ResultOk;
}

Result DatePut(const void* value, uint8_t* field, uint16_t width, uint16_t) {
  if (width < kDateWidth) {
    FillBytes(field, ' ', width);
    return value ? ErrValueDoesNotFit : ResultOk;
  }
  std::memset(field, ' ', kDateWidth);
  if (!value) return ResultOk;
  int32_t date;
  std::memcpy(&date, value, sizeof date);
  if (date == kOpenEndDate) {
    std::memcpy(field, "99999999", kDateWidth);
    return ResultOk;
  }
  uint16_t month = 0, day = 0;
  int32_t year = 0;
  if (EngineDecodeDate(date, &month, &day, &year) != ResultOk) return ErrValueDoesNotFit;
  // Only years of one to four digits fit; a negative year does not either.
  if (year < 0 || year > 9999 || month > 99 || day > 99) return ErrValueDoesNotFit;
  PutDigits(field, static_cast<uint32_t>(year), 4);
  PutDigits(field + 4, month, 2);
  PutDigits(field + 6, day, 2);
  return ResultOk;
}

Result LockGet(const uint8_t* field, void* value, uint16_t width, uint16_t) {
  LockInfoValue info{};
  Result result = ErrFieldBlank;
  // A field narrower than the fixed part holds no lock information.
  if (!AllBlank(field, width) && width >= kLockFixedPart) {
    info.changeCount = static_cast<uint16_t>(field[0] | field[1] << 8);
    info.time = EngineEncodeTime(field[2], field[3], static_cast<uint16_t>(field[4] * 1000u));
    info.date = EngineEncodeDate(field[6], field[7], field[5] + 1900);
    size_t nameWidth = width - kLockFixedPart;
    if (nameWidth > kLockNameMax) nameWidth = kLockNameMax;
    CharGet(field + kLockFixedPart, info.userName, static_cast<uint16_t>(nameWidth), 0);
    result = ResultOk;
  }
  if (value) std::memcpy(value, &info, sizeof info);
  return result;
}

// The lock field is stamped only by the locking code.
Result LockPut(const void*, uint8_t*, uint16_t, uint16_t) { return ErrInvalidState; }
