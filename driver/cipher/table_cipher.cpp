/*
 * Turns texts into 8-byte keys and enciphers buffers in place with a keystream that depends on
 * both key and data. One half of the buffer drives the stream that is XORed into the other half,
 * and then the roles change. Deciphering runs the same two passes in the opposite order. The
 * stream's state lives only within one pass, so nothing is carried from one call to the next.
 */
#include "cipher/table_cipher.h"

#include <cstring>

#include "cipher/substitution_table.h"

namespace cipher {
namespace {

constexpr uint8_t kFirstCounted = 0x21;  // blank and the controls below it are skipped
constexpr uint8_t kLastCounted = 0x7E;
constexpr size_t kStreamStart = 8;  // the stream warms up on the source's last 8 bytes
constexpr size_t kMultipleOf = 4;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint16_t Sub2(uint16_t v) { return static_cast<uint16_t>(kSubstitution[v & 0xFF] | kSubstitution[v >> 8] << 8); }

// The keystream's state: five words that each step shifts by one and refills.
struct Stream {
  uint16_t w[5] = {};

  // The order of the statements is part of the format: w[1] uses the new w[0], w[2] the new w[1],
  // and w[4] the new w[2].
  uint16_t Step(size_t position, const uint8_t* key, uint16_t x) {
    const size_t at = position & 7;
    // Two neighbouring key bytes are picked by position modulo 8: position 10 takes bytes 2 and 3.
    const uint16_t k = static_cast<uint16_t>(key[at] | key[(at + 1) & 7] << 8);
    w[4] = w[3];
    w[3] = w[2];
    w[2] = w[1];
    w[1] = w[0];
    w[0] = Sub2(static_cast<uint16_t>(x ^ k));
    const uint16_t v = static_cast<uint16_t>(w[1] ^ k);
    w[1] = static_cast<uint16_t>(kSubstitution[((v >> 8) & 0xF0) | (v & 0x0F)] |
                                 kSubstitution[(w[0] & 0xF0) | ((v >> 8) & 0x0F)] << 8);
    w[2] = Sub2(static_cast<uint16_t>(((w[2] ^ k) & 0x0F0F) | (w[1] & 0xF0F0)));
    w[3] = static_cast<uint16_t>(w[3] ^ k);
    const uint16_t t = static_cast<uint16_t>((w[4] & 0x0F0F) | (w[2] & 0xF0F0));
    w[4] = static_cast<uint16_t>((kSubstitution[t & 0xFF] ^ (k >> 8)) | (kSubstitution[t >> 8] ^ (k & 0xFF)) << 8);
    return w[4];
  }
};

}  // namespace

void KeyFromText(const char* text, uint16_t kind, size_t maxChars, uint8_t key[kKeySize]) {
  std::memset(key, 0, kKeySize);
  if ((kind != kKeyKindPassword && kind != kKeyKindGroup) || !text) return;
  unsigned b = 0;
  for (size_t i = 0; i < maxChars && text[i]; ++i) {
    // Skipped characters still use up maxChars, but they do not advance b, so they leave no gap in
    // the key.
    const auto c = static_cast<uint8_t>(text[i]);
    if (c < kFirstCounted || c > kLastCounted) continue;
    // Even counts fill the low nibble and odd ones the high nibble. "AB" (0x41, 0x42) gives 0x01
    // and then 0x21 in byte 0.
    key[(b >> 1) & 7] ^= static_cast<uint8_t>((c & 0x0F) << (4 * (b & 1)));
    ++b;
  }
  if (kind == kKeyKindPassword) {
    // The nibbles gathered in bytes 4 and 5 are replaced, not mixed.
    key[4] = key[0];
    key[5] = key[1];
  }
}

void XorHalf(const uint8_t* source, uint8_t* target, size_t n, const uint8_t key[kKeySize]) {
  if (n < kStreamStart) return;
  Stream s;
  // These four steps only set the state, and their output is dropped.
  for (size_t at = n - kStreamStart; at < n; at += 2) s.Step(at, key, Word(source + at));
  for (size_t i = 0; i + 1 < n; i += 2) {
    const uint16_t o = s.Step(i, key, Word(source + i));
    target[i] ^= static_cast<uint8_t>(o & 0xFF);
    target[i + 1] ^= static_cast<uint8_t>(o >> 8);
  }
}

Result Encipher(uint8_t* data, size_t length, const uint8_t key[kKeySize]) {
  // A multiple of 4 makes both halves even, as the two-byte steps need. A length of 12 passes, but
  // its halves of 6 are too short for a pass, so the data stays as it is.
  if (length % kMultipleOf != 0) return ErrInvalidParameter;
  const size_t h = length / 2;
  XorHalf(data, data + h, h, key);
  // The driving half is now the enciphered one, which Decipher will find in the buffer.
  XorHalf(data + h, data, h, key);
  return ResultOk;
}

Result Decipher(uint8_t* data, size_t length, const uint8_t key[kKeySize]) {
  if (length % kMultipleOf != 0) return ErrInvalidParameter;
  const size_t h = length / 2;
  // The last pass of Encipher is undone first, while its driving half is still as it was then.
  XorHalf(data + h, data, h, key);
  XorHalf(data, data + h, h, key);
  return ResultOk;
}

void GroupKey(const char* group, const char* adminPassword, uint8_t key[kKeySize]) {
  uint8_t master[kKeySize], copy[kKeySize];
  KeyFromText(group, kKeyKindGroup, kGroupKeyChars, key);
  KeyFromText(adminPassword, kKeyKindPassword, kPasswordKeyChars, master);
  std::memcpy(copy, key, kKeySize);
  // The copy drives the stream because source and target must not overlap.
  XorHalf(copy, key, kKeySize, master);
  Wipe(master, sizeof master);
  Wipe(copy, sizeof copy);
}

bool IsZeroKey(const uint8_t key[kKeySize]) {
  for (size_t i = 0; i < kKeySize; ++i)
    if (key[i]) return false;
  return true;
}

void Wipe(void* data, size_t n) {
  // Writes through a volatile pointer may not be dropped, even when the memory is not read again.
  volatile auto* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) p[i] = 0;
}

}  // namespace cipher
