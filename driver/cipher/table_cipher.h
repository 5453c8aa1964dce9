// The table cipher of protected tables and of the security file: 8-byte keys made from texts,
// and a keystream that also depends on the data, applied to the two halves of a buffer in turn,
// in place. It is the files' format, kept bit for bit; it hides data from a casual look and
// nothing more (a key holds at most 48 bits, and many texts give the same key).
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/result_codes.h"

namespace cipher {

constexpr size_t kKeySize = 8;

// Kinds of KeyFromText: passwords (at most 16 characters; bytes 4 and 5 repeat bytes 0 and 1)
// and group names (at most 8).
constexpr uint16_t kKeyKindPassword = 6;
constexpr uint16_t kKeyKindGroup = 8;
constexpr size_t kPasswordKeyChars = 16;
constexpr size_t kGroupKeyChars = 8;

// The key of a text: the low nibble of each of its first maxChars characters that are
// printable and not blank (0x21..0x7E; the others are skipped), filled into the key nibble by
// nibble from the low nibble of byte 0 and wrapping after 16 nibbles. Any kind but 6 and 8
// gives 8 zero bytes. text may be null (no characters).
void KeyFromText(const char* text, uint16_t kind, size_t maxChars, uint8_t key[kKeySize]);

// Enciphers length bytes in place; ErrInvalidParameter (data unchanged) when length is not a
// multiple of 4. Fewer than 16 bytes are left as they are.
Result Encipher(uint8_t* data, size_t length, const uint8_t key[kKeySize]);
// Undoes Encipher with the same key and length.
Result Decipher(uint8_t* data, size_t length, const uint8_t key[kKeySize]);

// The table key of a group: its group-name key run through the keystream of the
// administrator password's key.
void GroupKey(const char* group, const char* adminPassword, uint8_t key[kKeySize]);

// One pass of the keystream: n bytes of target XORed with the stream that source drives (the
// stream starts from source's last 8 bytes). source and target must not overlap. Nothing
// happens for n < 8; n must be even.
void XorHalf(const uint8_t* source, uint8_t* target, size_t n, const uint8_t key[kKeySize]);

// True when all 8 bytes are zero: no key.
bool IsZeroKey(const uint8_t key[kKeySize]);

// Overwrites n bytes in a way the compiler keeps, for secrets that are done with.
void Wipe(void* data, size_t n);

}  // namespace cipher
