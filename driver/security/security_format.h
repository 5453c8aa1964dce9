// The bytes of the security file "DBSYSTEM.DB": a 32-byte header, then 76-byte user entries
// (entry n from 1 at 32 + (n - 1) * 76). Integers are little-endian. The header is stored
// enciphered with the administrator password's key; an entry's bytes 0..59 with the key of
// its own password and bytes 60..75 with the administrator password's key.
#pragma once
#include <cstddef>
#include <cstdint>

namespace security {

constexpr size_t kHeaderSize = 32;
constexpr size_t kEntrySize = 76;

// Header offsets.
constexpr size_t kHeaderVersion = 0;  // 3
constexpr size_t kHeaderCreated = 1;  // year - 1900, month, day
constexpr size_t kHeaderChanged = 4;  // the date of the last change, the same form
constexpr size_t kHeaderEofMark = 7;  // 0x1A
constexpr size_t kHeaderPassword = 8;
constexpr size_t kHeaderCount = 24;      // 16-bit: entries written
constexpr size_t kHeaderLoginFree = 26;  // 0 created with login required, 0xFF otherwise
constexpr uint8_t kVersionByte = 3;
constexpr uint8_t kEofMark = 0x1A;
constexpr uint8_t kLoginFree = 0xFF;

// Entry offsets; the first kEntryUserPart bytes are the user's part of the cipher.
constexpr size_t kEntryFlag = 0;  // blank active, '*' deleted
constexpr size_t kEntryFullName = 1;
constexpr size_t kEntryUserName = 26;
constexpr size_t kEntryGroupName = 34;
constexpr size_t kEntryGroupKey = 42;
constexpr size_t kEntryLevel = 50;  // the level L as the single bit 1 << (L - 1)
constexpr size_t kEntryUserPart = 60;
constexpr size_t kEntryPassword = 60;
constexpr uint8_t kEntryActive = ' ';
constexpr uint8_t kEntryDeleted = '*';

// Field widths.
constexpr size_t kFullNameSize = 25;
constexpr size_t kNameSize = 8;
constexpr size_t kPasswordSize = 16;

// The offset of entry n (from 1), in 64 bits.
inline uint64_t EntryOffset(uint32_t n) { return kHeaderSize + static_cast<uint64_t>(n - 1) * kEntrySize; }

// A file shorter than this holds no login-mode marker.
constexpr uint32_t kMarkerFileSize = 100;
// What Close leaves of a file without active users: the header and one byte.
constexpr uint32_t kEmptyFileSize = kHeaderSize + 1;

// The administrator's lock: one byte, waited for up to a second.
constexpr uint32_t kAdminLockOffset = 0xEFFFFFFE;
constexpr uint32_t kAdminLockWaitMs = 1000;

}  // namespace security
