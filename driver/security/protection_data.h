// A protected table's protection as its DBF header holds it and as the protection record
// carries it: the group name (header bytes 16..23, blank-padded), the read, modify, insert
// and delete levels (bytes 24..27, each with its lowest L bits set) and each field's read and
// change masks (descriptor bytes 21 and 22: bit k for level k + 1). Pure functions over bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"
#include "abi/security_file.h"

namespace security {

// Level L (0..8) as its header byte, and back: the consecutive set bits from bit 0.
uint8_t LevelByte(uint16_t level);
uint16_t LevelOfByte(uint8_t byte);
// Whether a byte is a level's: its set bits are the lowest ones.
bool IsLevelByte(uint8_t byte);

// Checks a protection for a table of fieldCount fields: a group of 1 to 8 characters, the
// four levels 0..8 (0 becomes 8), every level entry's level 1..8 and, where it has field
// rights, fieldCount items naming fields 1..fieldCount with rights 0, 1 or 31.
// ErrBadProtection otherwise.
Result CheckProtection(ProtectionRecord* protection, uint16_t fieldCount);

// The field masks of a checked protection (one byte per field each).
void MasksOf(const ProtectionRecord& protection, uint16_t fieldCount, uint8_t* readMasks, uint8_t* changeMasks);

// Header bytes 16..27 of a checked protection.
void PutProtectionBytes(const ProtectionRecord& protection, uint8_t* header);

// The protection a header (bytes 16..27 deciphered) and its masks hold: the group, the four
// levels and, for every level entry whose array is given, one item per field. A header whose
// four level bytes are all 0 is unprotected: an empty group, levels 8 and full rights.
void ProtectionOf(const uint8_t* header, const uint8_t* readMasks, const uint8_t* changeMasks, uint16_t fieldCount,
                  ProtectionRecord* protection);

// The right of a field at a level (1..8) by its masks.
uint16_t FieldRightAt(uint8_t readMask, uint8_t changeMask, uint16_t level);

}  // namespace security
