// Index keys as the engine receives them: the key types, the lengths of the fixed key forms,
// the key of a blank date and the days a date key shows, and the engine's 728-byte index
// description.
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

// The search modes of an order's seek (the cursor adapter's slot 21).
constexpr uint16_t kOrderSeekEqual = 0;      // the first key equal to the search key
constexpr uint16_t kOrderSeekAfter = 1;      // after every key equal to it
constexpr uint16_t kOrderSeekAtOrAfter = 2;  // the first key not below it

// The engine's 728-byte index description (IndexDesc): filled by a tag at open, copied out by
// the orders, completed by the adapter for a new index. Texts NUL-terminated within their fields.
constexpr size_t kIndexDescSize = 728;
constexpr size_t kIndexDescPath = 0;  // the index file's name
constexpr size_t kIndexDescPathSize = 128;
constexpr size_t kIndexDescIndexId = 128;  // word: 0
constexpr size_t kIndexDescTagName = 130;  // empty for an NDX file
constexpr size_t kIndexDescTagNameSize = 32;
constexpr size_t kIndexDescFormatName = 162;  // "BTREE"
constexpr size_t kIndexDescFormatNameSize = 32;
constexpr size_t kIndexDescPrimary = 194;        // word: 0
constexpr size_t kIndexDescUnique = 196;         // word
constexpr size_t kIndexDescDescending = 198;     // word
constexpr size_t kIndexDescMaintained = 200;     // word: non-zero for the production index
constexpr size_t kIndexDescSubset = 202;         // word: the tag has a FOR condition
constexpr size_t kIndexDescExpressionKey = 204;  // word: the key is an expression, not one field
constexpr size_t kIndexDescCost = 206;           // word: 0
constexpr size_t kIndexDescKeyFieldCount = 208;  // word: 1 for a single-field key, else 0
constexpr size_t kIndexDescKeyLength = 210;      // word
constexpr size_t kIndexDescOutOfDate = 212;      // word: the tag's rebuild flag
constexpr size_t kIndexDescKeyType = 214;        // word: kKeyCharacter, kKeyDouble or kKeyBcd
constexpr size_t kIndexDescKeyFields = 216;      // 16 words: the field of a single-field key first
constexpr size_t kIndexDescKeyExpression = 248;
constexpr size_t kIndexDescExpressionSize = 221;
constexpr size_t kIndexDescForExpression = 469;
constexpr size_t kIndexDescCaseInsensitive = 690;  // word
constexpr size_t kIndexDescBlockSize = 692;        // word: 0 takes the configured block size
constexpr size_t kIndexDescRestriction = 694;      // word
constexpr char kIndexFormatBtree[] = "BTREE";
