// The table key of a group under an administrator password, as the four words the driver's
// files and opens take: the key the cipher tests and the enciphered fuzz seeds share (group
// SALES under ADMINPW for the seeds).
#pragma once
#include <cstdint>
#include <cstring>

#include "cipher/table_cipher.h"

struct GroupTableKey {
  uint16_t words[4];
  explicit GroupTableKey(const char* group, const char* adminPassword = "ADMINPW") {
    uint8_t key[cipher::kKeySize];
    cipher::GroupKey(group, adminPassword, key);
    std::memcpy(words, key, sizeof words);
  }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words); }
};
