// The language-driver library: the language drivers we ship (one for each id byte that other
// xBase programs write for a single-byte code page we chart: 437, 850, 852, 860, 863, 865, 866
// and 1252), opened by name or id byte, with character tests, case mapping, sound classes,
// OEM/ANSI translation and collation. LGX01_n is the library's routine of ordinal n; every one
// takes the handle that Lgx01Open gave first. The engine's EngineLd* services share these
// handles.
#pragma once
#include <cstdint>

#define LGX01_API extern "C" __attribute__((visibility("default")))

// Opening and naming. A handle is non-zero; each open is closed separately.
LGX01_API uint16_t Lgx01Open(const char* name,
                             uint32_t* handle);  // 0, or 0x273B for an unknown name (0x2501: no handle left)
LGX01_API uint16_t Lgx01OpenById(uint16_t id,
                                 uint32_t* handle);  // 0, or 0x273B for an unknown id (0x2501: no handle left)
LGX01_API uint16_t Lgx01Close(uint32_t handle);
LGX01_API const char* Lgx01Name(uint32_t handle);   // null for a bad handle
LGX01_API uint16_t Lgx01Id(uint32_t handle);        // the id byte stored in DBF headers
LGX01_API uint16_t Lgx01CodePage(uint32_t handle);  // the code page of its text
LGX01_API uint16_t Lgx01IsDigit(uint32_t handle, uint16_t c);
// The Unicode code point of byte b in code page cp (the drivers' code pages, 1250 and 1251), or
// 0xFFFD.
LGX01_API uint32_t Lgx01CodePageToUnicode(uint16_t cp, uint8_t b);

// The drivers we ship, for listings: index 0 to Lgx01DriverCount() - 1. The texts are the
// library's own and live as long as it is loaded.
struct Lgx01DriverInfo {
  const char* name;
  const char* language;  // the language it collates for, in English
  uint16_t id;           // the id byte stored in DBF headers
  uint16_t codePage;
  uint16_t ansiCodePage;  // the code page LGX01_46 translates to and from
  uint16_t byteOrder;     // 1: every collation is unsigned byte order
};
LGX01_API uint16_t Lgx01DriverCount();
LGX01_API uint16_t Lgx01DescribeDriver(uint16_t index, Lgx01DriverInfo* info);  // 0, or 0x273B past the last

// The ordinal routines.
LGX01_API uint16_t LGX01_23(uint32_t ld, uint16_t c);  // is a letter
LGX01_API uint16_t LGX01_24(uint32_t ld, uint16_t c);  // is a letter or digit
LGX01_API uint16_t LGX01_74(uint32_t ld, uint16_t c);  // is lower case
LGX01_API uint16_t LGX01_75(uint32_t ld, uint16_t c);  // is upper case
LGX01_API uint16_t LGX01_9(uint32_t ld, uint16_t c);   // to upper case
LGX01_API uint16_t LGX01_6(uint32_t ld, uint16_t c);   // to lower case (high byte: lead-byte state, 0 here)
LGX01_API void LGX01_64(uint32_t ld, char* text);      // text to upper case in place
LGX01_API void LGX01_61(uint32_t ld, char* text);      // text to lower case in place
LGX01_API uint16_t LGX01_8(uint32_t ld, uint16_t c);   // sound class of a letter, 0 for none
// Translates a NUL-terminated text in place: toAnsi 1 from the driver's code page to its ANSI
// code page (1250 for 852, 1251 for 866, else 1252), 0 back; a character the other page lacks
// becomes '?'. The drivers of 1252 translate to themselves.
LGX01_API void LGX01_46(uint32_t ld, char* text, uint16_t toAnsi);
// Compare two byte strings of equal length (each already copied into one half of the caller's
// work buffer): sign of a - b. 49 is the key collation; 48 ignores letter case and accents
// first; 50 compares the primary weights only.
LGX01_API int16_t LGX01_48(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length);
LGX01_API int16_t LGX01_49(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length);
LGX01_API int16_t LGX01_50(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length);
// Compare two texts with their lengths in collation order. exact 0: over the right operand's
// length ("abc" = "ab"); exact 1: the shorter one padded with blanks.
LGX01_API int16_t LGX01_77(uint32_t ld, const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB,
                           uint16_t exact);

// The ordinal routines under the names of what they do, for readable call sites.
namespace lgx01 {

inline bool IsLetter(uint32_t ld, uint16_t c) { return LGX01_23(ld, c) != 0; }
inline bool IsLetterOrDigit(uint32_t ld, uint16_t c) { return LGX01_24(ld, c) != 0; }
inline bool IsLower(uint32_t ld, uint16_t c) { return LGX01_74(ld, c) != 0; }
inline bool IsUpper(uint32_t ld, uint16_t c) { return LGX01_75(ld, c) != 0; }
inline uint16_t ToUpper(uint32_t ld, uint16_t c) { return LGX01_9(ld, c); }
inline uint16_t ToLower(uint32_t ld, uint16_t c) { return LGX01_6(ld, c); }
inline void UpperText(uint32_t ld, char* text) { LGX01_64(ld, text); }
inline void LowerText(uint32_t ld, char* text) { LGX01_61(ld, text); }
inline uint16_t SoundClass(uint32_t ld, uint16_t c) { return LGX01_8(ld, c); }
inline void OemToAnsi(uint32_t ld, char* text) { LGX01_46(ld, text, 1); }
inline void AnsiToOem(uint32_t ld, char* text) { LGX01_46(ld, text, 0); }
// The key collation (one weight per byte), the comparison that folds case and accents first,
// and the one of the primary weights only; equal lengths, operands in the work buffer halves.
inline int16_t CompareKeys(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return LGX01_49(ld, a, b, length);
}
inline int16_t CompareFolded(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return LGX01_48(ld, a, b, length);
}
inline int16_t ComparePrimary(uint32_t ld, const uint8_t* a, const uint8_t* b, uint16_t length) {
  return LGX01_50(ld, a, b, length);
}
// Texts of their own lengths: exact pads the shorter with blanks, else the right operand's
// length counts.
inline int16_t CompareTexts(uint32_t ld, const uint8_t* a, uint16_t lenA, const uint8_t* b, uint16_t lenB, bool exact) {
  return LGX01_77(ld, a, lenA, b, lenB, exact ? 1 : 0);
}

}  // namespace lgx01
