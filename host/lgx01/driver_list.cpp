/*
 * Holds the shipped drivers as constant data and hands them out as one span. A row may point to a
 * table of letters that its language sorts apart and to a filter on its high bytes; drivers.cpp
 * reads both while it builds the byte tables. A row's position is the driver index that lookups
 * return and open handles store.
 */
#include "driver_list.h"

namespace lgx {
namespace {

// The default driver knows only the accented letters of the first two rows of 437.
bool Cp437Letter(uint8_t b) { return (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5); }

// Only capitals are listed, because CollationKey looks a small letter up by its capital. The group
// is the base letter's times 8 plus the place: 25 * 8 + 1 = 201 for the first two, then 202 and
// 203, all between Z at 200 and thorn at 208.
constexpr OwnLetter kDanish[] = {{0xC6, 'Z', 1}, {0xC4, 'Z', 1}, {0xD8, 'Z', 2}, {0xD6, 'Z', 2}, {0xC5, 'Z', 3}};
constexpr OwnLetter kSwedish[] = {{0xC5, 'Z', 1}, {0xC4, 'Z', 2}, {0xC6, 'Z', 2}, {0xD6, 'Z', 3}, {0xD8, 'Z', 3}};
// N has group 13 * 8 = 104, so this letter gets 105 and sorts before O at 112.
constexpr OwnLetter kSpanish[] = {{0xD1, 'N', 1}};
constexpr OwnLetter kCzech[] = {{0x10C, 'C', 1}, {0x158, 'R', 1}, {0x160, 'S', 1}, {0x17D, 'Z', 1}};
// The two O forms share place 1 and so one primary group, 113; their weights still differ.
constexpr OwnLetter kHungarian[] = {{0xD6, 'O', 1}, {0x150, 'O', 1}, {0xDC, 'U', 1}, {0x170, 'U', 1}};
constexpr OwnLetter kPolish[] = {{0x104, 'A', 1}, {0x106, 'C', 1}, {0x118, 'E', 1}, {0x141, 'L', 1}, {0x143, 'N', 1},
                                 {0xD3, 'O', 1},  {0x15A, 'S', 1}, {0x179, 'Z', 1}, {0x17B, 'Z', 2}};
constexpr OwnLetter kRomanian[] = {{0x102, 'A', 1}, {0xC2, 'A', 2}, {0xCE, 'I', 1}, {0x15E, 'S', 1}, {0x162, 'T', 1}};

// With no entries, the loop in CollationKey leaves each letter in the group that DescribeLetter
// gives it.
constexpr std::span<const OwnLetter> kNone;

// Ids and code pages as other xBase programs write and read them. The default driver,
// VL437US0, is the one in byte order; the others collate by alphabet, case and accents folded.
constexpr DriverDef kDefs[] = {
    {"VL437US0", 0x1B, 437, 1252, "English (US)", true, kNone, Cp437Letter},
    {"VL850ML0", 0x37, 850, 1252, "English (US), multilingual", false, kNone, nullptr},
    {"VL1252WE", 0x58, 1252, 1252, "Western European", false, kNone, nullptr},
    {"VL865DA0", 0x08, 865, 1252, "Danish", false, kDanish, nullptr},
    {"VL437NL0", 0x09, 437, 1252, "Dutch", false, kNone, nullptr},
    {"VL850NL0", 0x0A, 850, 1252, "Dutch", false, kNone, nullptr},
    {"VL437FI0", 0x0B, 437, 1252, "Finnish", false, kSwedish, nullptr},
    {"VL437FR0", 0x0D, 437, 1252, "French", false, kNone, nullptr},
    {"VL850FR0", 0x0E, 850, 1252, "French", false, kNone, nullptr},
    {"VL437DE0", 0x0F, 437, 1252, "German", false, kNone, nullptr},
    {"VL850DE0", 0x10, 850, 1252, "German", false, kNone, nullptr},
    {"VL437IT0", 0x11, 437, 1252, "Italian", false, kNone, nullptr},
    {"VL850IT0", 0x12, 850, 1252, "Italian", false, kNone, nullptr},
    {"VL850ES0", 0x14, 850, 1252, "Spanish", false, kSpanish, nullptr},
    {"VL437SV0", 0x15, 437, 1252, "Swedish", false, kSwedish, nullptr},
    {"VL850SV0", 0x16, 850, 1252, "Swedish", false, kSwedish, nullptr},
    {"VL865NO0", 0x17, 865, 1252, "Norwegian", false, kDanish, nullptr},
    {"VL437ES0", 0x18, 437, 1252, "Spanish", false, kSpanish, nullptr},
    {"VL437UK0", 0x19, 437, 1252, "English (UK)", false, kNone, nullptr},
    {"VL850UK0", 0x1A, 850, 1252, "English (UK)", false, kNone, nullptr},
    {"VL863CF0", 0x1C, 863, 1252, "French (Canada)", false, kNone, nullptr},
    {"VL850CF0", 0x1D, 850, 1252, "French (Canada)", false, kNone, nullptr},
    {"VL852CZ0", 0x1F, 852, 1250, "Czech", false, kCzech, nullptr},
    {"VL852HU0", 0x22, 852, 1250, "Hungarian", false, kHungarian, nullptr},
    {"VL852PL0", 0x23, 852, 1250, "Polish", false, kPolish, nullptr},
    {"VL860PT0", 0x24, 860, 1252, "Portuguese", false, kNone, nullptr},
    {"VL850PT0", 0x25, 850, 1252, "Portuguese", false, kNone, nullptr},
    {"VL866RU0", 0x26, 866, 1251, "Russian", false, kNone, nullptr},
    {"VL852RO0", 0x40, 852, 1250, "Romanian", false, kRomanian, nullptr},
    {"VL1252AN", 0x57, 1252, 1252, "Windows ANSI", false, kNone, nullptr},
    {"VL1252ES", 0x59, 1252, 1252, "Spanish", false, kSpanish, nullptr},
};

}  // namespace

// The rows and the letter tables they point to have static storage, so the span stays valid as
// long as the library is loaded.
std::span<const DriverDef> DriverDefs() { return kDefs; }

}  // namespace lgx
