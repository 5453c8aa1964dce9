/*
 * Translates protection between the caller's record and its stored form, four level bytes and a
 * group name in the table header plus two mask bytes per field. For writing, CheckProtection
 * validates and completes the record, and MasksOf and PutProtectionBytes then rely on its ranges.
 * ProtectionOf goes the other way and fills a record from the header and masks.
 */
#include "security/protection_data.h"

#include <cstring>

#include "abi/dbf_header.h"
#include "security/security_format.h"

namespace security {
namespace {

constexpr size_t kLevelBytes = 4;

// The order read, modify, insert, delete is also that of the header bytes, so ProtectionOf can use
// one index for both.
uint16_t* Levels(ProtectionRecord& p, size_t i) {
  uint16_t* all[kLevelBytes] = {&p.readLevel, &p.modifyLevel, &p.insertLevel, &p.deleteLevel};
  return all[i];
}

bool ValidRight(uint16_t right) { return right == kProtectNone || right == kProtectReadOnly || right == kProtectFull; }

}  // namespace

// A level below the highest becomes that many low bits: 3 gives 0x07, and 0 gives 0.
uint8_t LevelByte(uint16_t level) { return level >= kHighestLevel ? 0xFF : static_cast<uint8_t>((1u << level) - 1); }

// Counts the low bits up to the first gap, so 0x07 gives 3 and 0x05 gives 1.
uint16_t LevelOfByte(uint8_t byte) {
  uint16_t level = 0;
  while (level < kHighestLevel && (byte & (1u << level))) ++level;
  return level;
}

// The round trip exposes bytes with gaps: 0x05 reads as level 1, which writes 0x01.
bool IsLevelByte(uint8_t byte) { return LevelByte(LevelOfByte(byte)) == byte; }

Result CheckProtection(ProtectionRecord* p, uint16_t fieldCount) {
  size_t group = strnlen(p->groupName, sizeof p->groupName);
  if (group == 0 || group > kNameSize) return ErrBadProtection;
  for (size_t i = 0; i < kLevelBytes; ++i) {
    uint16_t* level = Levels(*p, i);
    if (*level > kHighestLevel) return ErrBadProtection;
    // Level 0 is raised in the caller's record. Four zero level bytes in a header would read back
    // as an unprotected table.
    if (*level == 0) *level = kHighestLevel;
  }
  for (const LevelRights& entry : p->levels) {
    if (entry.level < kLowestLevel || entry.level > kHighestLevel) return ErrBadProtection;
    // A null list is allowed and skipped; otherwise it must hold fieldCount items.
    if (!entry.fields) continue;
    for (uint16_t i = 0; i < fieldCount; ++i) {
      const FieldRightItem& item = entry.fields[i];
      if (item.field < 1 || item.field > fieldCount || !ValidRight(item.right)) return ErrBadProtection;
    }
  }
  return 0;
}

// Needs a checked record, because item.field indexes the masks and entry.level sets the shift.
// Full right for level 3 on field 2 sets 0x04 in both masks at index 1. Bits are only added, so of
// two items for one field the wider right wins.
void MasksOf(const ProtectionRecord& p, uint16_t fieldCount, uint8_t* readMasks, uint8_t* changeMasks) {
  std::memset(readMasks, 0, fieldCount);
  std::memset(changeMasks, 0, fieldCount);
  for (const LevelRights& entry : p.levels) {
    if (!entry.fields) continue;
    const auto bit = static_cast<uint8_t>(1u << (entry.level - 1));
    for (uint16_t i = 0; i < fieldCount; ++i) {
      const FieldRightItem& item = entry.fields[i];
      if (item.right != kProtectNone) readMasks[item.field - 1] |= bit;
      if (item.right == kProtectFull) changeMasks[item.field - 1] |= bit;
    }
  }
}

void PutProtectionBytes(const ProtectionRecord& p, uint8_t* header) {
  size_t n = strnlen(p.groupName, kNameSize);
  std::memset(header + dbf::kGroupName, ' ', kNameSize);
  std::memcpy(header + dbf::kGroupName, p.groupName, n);
  header[dbf::kRightLevels + 0] = LevelByte(p.readLevel);
  header[dbf::kRightLevels + 1] = LevelByte(p.modifyLevel);
  header[dbf::kRightLevels + 2] = LevelByte(p.insertLevel);
  header[dbf::kRightLevels + 3] = LevelByte(p.deleteLevel);
}

// The change mask is tested first, so its bit means full right even when the read bit is clear.
uint16_t FieldRightAt(uint8_t readMask, uint8_t changeMask, uint16_t level) {
  const auto bit = static_cast<uint8_t>(1u << (level - 1));
  if (changeMask & bit) return kProtectFull;
  return readMask & bit ? kProtectReadOnly : kProtectNone;
}

void ProtectionOf(const uint8_t* header, const uint8_t* readMasks, const uint8_t* changeMasks, uint16_t fieldCount,
                  ProtectionRecord* p) {
  std::memset(p->groupName, 0, sizeof p->groupName);
  std::memset(p->unused, 0, sizeof p->unused);
  const uint8_t* levels = header + dbf::kRightLevels;
  // Without any level bits the record gets an empty group, the highest levels and full right on
  // each field.
  const bool unprotected = !levels[0] && !levels[1] && !levels[2] && !levels[3];
  for (size_t i = 0; i < kLevelBytes; ++i) *Levels(*p, i) = unprotected ? kHighestLevel : LevelOfByte(levels[i]);
  if (!unprotected) {
    size_t n = kNameSize;
    while (n > 0 && (header[dbf::kGroupName + n - 1] == ' ' || header[dbf::kGroupName + n - 1] == 0)) --n;
    std::memcpy(p->groupName, header + dbf::kGroupName, n);
  }
  for (uint16_t k = 0; k < kLevelCount; ++k) {
    LevelRights& entry = p->levels[k];
    entry.level = static_cast<uint16_t>(k + 1);
    // The level number is set even when there is no list to fill.
    if (!entry.fields) continue;
    for (uint16_t i = 0; i < fieldCount; ++i) {
      entry.fields[i].field = static_cast<uint16_t>(i + 1);
      // Null readMasks also gives full rights. changeMasks has no test of its own, so the two must
      // be passed together.
      entry.fields[i].right =
          unprotected || !readMasks ? kProtectFull : FieldRightAt(readMasks[i], changeMasks[i], entry.level);
    }
  }
}

}  // namespace security
