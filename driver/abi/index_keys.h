// Index keys as the engine receives them: the key types, the lengths of the fixed key forms,
// the key of a blank date and the days a date key shows, and the parts of the engine's 728-byte index description the
// driver completes.
#pragma once
#include <cstddef>
#include <cstdint>

// Key types.
constexpr uint16_t kKeyCharacter = 0x201;
constexpr uint16_t kKeyNumericText = 0x202;  // a numeric field keyed as a double (NDX)
constexpr uint16_t kKeyLogical = 0x204;
constexpr uint16_t kKeyDate = 0x205;  // the day number as a double
constexpr uint16_t kKeyDouble = 0x210;
constexpr uint16_t kKeyBcd = 0x211;  // the 12-byte decimal key

constexpr uint16_t kNumericKeyLength = 12;  // the decimal key form of kKeyBcd
constexpr uint16_t kDoubleKeyLength = 8;    // a little-endian IEEE double
// The day number a blank date keys as: above every date.
constexpr double kBlankDateKey = 1.0E+100;
// The days of the calendar of four-digit years, as Julian day numbers: 1 January of year 1 to
// 31 December 9999. A date moved outside them is blank; no date outside them is shown.
constexpr int32_t kFirstCalendarDay = 1721426;
constexpr int32_t kLastCalendarDay = 5373484;

// The index description (IndexDesc) as far as the driver reads and completes it.
constexpr size_t kIndexDescSize = 728;
constexpr size_t kIndexDescPath = 0;  // the index file's name
constexpr size_t kIndexDescPathSize = 128;
constexpr size_t kIndexDescMaintained = 200;  // word: non-zero for the production index
constexpr size_t kIndexDescBlockSize = 692;   // word: 0 takes the configured block size
