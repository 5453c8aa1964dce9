// The table cipher: known answers worked out from its rules (by hand for the keys, by the
// independent implementation in cipher_reference.py for the keystream), the round trip over
// every length, and a comparison with that implementation over many random buffers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cipher/substitution_table.h"
#include "cipher/table_cipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    s += b;
  }
  return s;
}
std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

std::string KeyHex(const char* text, uint16_t kind, size_t most) {
  uint8_t key[cipher::kKeySize];
  cipher::KeyFromText(text, kind, most, key);
  return Hex(key, sizeof key);
}

Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

const uint8_t kSecretKey[8] = {0x53, 0x23, 0x45, 0x00, 0x53, 0x23, 0x00, 0x00};  // KeyFromText("SECRET", 6, 16)

TEST(KeyFromText, TakesTheLowNibblesOfCountedCharactersInOrder) {
  struct Case {
    const char* text;
    uint16_t kind;
    size_t most;
    const char* key;
  } cases[] = {
      // S E C R E T: 3 5 3 2 5 4, two nibbles a byte, low first; bytes 4 and 5 repeat 0 and 1.
      {"SECRET", cipher::kKeyKindPassword, 16, "5323450053230000"},
      {"sales", cipher::kKeyKindGroup, 8, "135C030000000000"},
      // Sixteen nibbles fill the key; the 17th and 18th fold into byte 0 again.
      {"0123456789ABCDEFGH", cipher::kKeyKindPassword, 16, "1032547610324365"},
      {"0123456789ABCDEFGH", cipher::kKeyKindPassword, 18, "9732547697324365"},
      // At most `most` characters are looked at.
      {"salesman", cipher::kKeyKindGroup, 5, "135C030000000000"},
      {"", cipher::kKeyKindPassword, 16, "0000000000000000"},
      {nullptr, cipher::kKeyKindGroup, 8, "0000000000000000"},
      // Kinds other than 6 and 8 give no key.
      {"SECRET", 7, 16, "0000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyHex(c.text, c.kind, c.most), c.key) << (c.text ? c.text : "(null)");
}

TEST(KeyFromText, SkipsBlanksAndWhatIsNotPrintableAndSeesOnlyLowNibbles) {
  EXPECT_EQ(KeyHex("ab cd", 6, 16), KeyHex("abcd", 6, 16));
  EXPECT_EQ(KeyHex("a\tb\x7F"
                   "c\x01"
                   "d",
                   6, 16),
            KeyHex("abcd", 6, 16));
  EXPECT_EQ(KeyHex("\xE4"
                   "abcd",
                   6, 16),
            KeyHex("abcd", 6, 16));
  // '1' is 0x31 and 'A' 0x41, 'a' 0x61: one low nibble.
  EXPECT_EQ(KeyHex("1111", 8, 8), KeyHex("AaQq", 8, 8));
  EXPECT_NE(KeyHex("abcd", 6, 16), KeyHex("abce", 6, 16));
  // Skipped characters do not count toward the nibble positions but do count toward `most`.
  EXPECT_EQ(KeyHex("  ab", 6, 3), KeyHex("a", 6, 16));
}

TEST(Cipher, KnownAnswers) {
  struct Case {
    size_t length;
    const char* enciphered;
  } cases[] = {
      {16, "4EEAA0FCA41806EFCE9831FC5DFA47D2"},
      {20, "92A5CC3F3470528844344A3F080420EA95D6D435"},
      {32, "7E64CEFF5CF337C63E91F94210E45F253BD6D88922A73F16DE3F21C185DA069D"},
      {36, "DE5CCB58C0CB2755251E5559C3925A7B562C138BE242AC415137DC3D27C787D838A309CB"},
  };
  for (const Case& c : cases) {
    Bytes b = Counting(c.length);
    ASSERT_EQ(cipher::Encipher(b.data(), b.size(), kSecretKey), 0);
    EXPECT_EQ(Hex(b), c.enciphered) << c.length;
    ASSERT_EQ(cipher::Decipher(b.data(), b.size(), kSecretKey), 0);
    EXPECT_EQ(b, Counting(c.length));
  }
}

TEST(Cipher, GroupKeyIsTheGroupsKeyRunThroughTheAdministratorsStream) {
  uint8_t key[8];
  cipher::GroupKey("SALES", "MASTER", key);
  EXPECT_EQ(Hex(key, 8), "E9837E27CF97E604");
  cipher::GroupKey("m%2p&wq7", "admin123", key);
  EXPECT_EQ(Hex(key, 8), "8DB6730B2E3B6F2B");
  // Another administrator gives the group another key.
  cipher::GroupKey("SALES", "MASTER2", key);
  EXPECT_NE(Hex(key, 8), "E9837E27CF97E604");
}

TEST(Cipher, LengthsNotAMultipleOfFourAreRefusedAndShortOnesLeftAlone) {
  for (size_t n : {1u, 2u, 3u, 5u, 14u, 15u, 17u, 18u, 19u, 33u}) {
    Bytes b = Counting(n);
    EXPECT_EQ(cipher::Encipher(b.data(), n, kSecretKey), ErrInvalidParameter) << n;
    EXPECT_EQ(cipher::Decipher(b.data(), n, kSecretKey), ErrInvalidParameter) << n;
    EXPECT_EQ(b, Counting(n)) << n;
  }
  for (size_t n : {0u, 4u, 8u, 12u}) {
    Bytes b = Counting(n);
    EXPECT_EQ(cipher::Encipher(b.data(), n, kSecretKey), 0) << n;
    EXPECT_EQ(b, Counting(n)) << n;
  }
}

// Every length that is a multiple of 4, many keys and contents: deciphering undoes
// enciphering, and from 16 bytes on the bytes change.
TEST(Cipher, DecipherUndoesEncipherForEveryLength) {
  std::mt19937 random(20260101);
  for (size_t n = 0; n <= 1024; n += 4) {
    for (int round = 0; round < 3; ++round) {
      uint8_t key[8];
      for (uint8_t& k : key) k = static_cast<uint8_t>(random());
      Bytes plain(n);
      for (uint8_t& b : plain) b = static_cast<uint8_t>(random());
      Bytes b = plain;
      ASSERT_EQ(cipher::Encipher(b.data(), n, key), 0);
      if (n >= 16) {
        EXPECT_NE(b, plain) << n;
      }
      ASSERT_EQ(cipher::Decipher(b.data(), n, key), 0);
      ASSERT_EQ(b, plain) << n;
    }
  }
}

TEST(Cipher, TheSubstitutionIsAPermutation) {
  std::vector<bool> seen(256);
  for (uint8_t v : cipher::kSubstitution) seen[v] = true;
  for (size_t i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]) << i;
}

// The second implementation, fed a few hundred random keys and buffers, gives the same bytes.
TEST(Cipher, AgreesWithTheReferenceImplementation) {
  std::mt19937 random(42);
  std::vector<std::pair<std::string, Bytes>> cases;
  std::string input;
  for (size_t n = 16; n <= 400; n += 4) {
    uint8_t key[8];
    for (uint8_t& k : key) k = static_cast<uint8_t>(random());
    Bytes data(n);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    input += Hex(key, 8) + " " + Hex(data) + "\n";
    Bytes enciphered = data;
    ASSERT_EQ(cipher::Encipher(enciphered.data(), n, key), 0);
    cases.emplace_back(Hex(enciphered), data);
  }
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  std::string scratch = ::testing::TempDir() + "cipher_cases.txt";
  FILE* f = std::fopen(scratch.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(input.c_str(), f);
  std::fclose(f);
  std::string command = std::string("/usr/bin/python3 ") + ORVAL_CIPHER_REFERENCE + " --stdin < " + scratch;
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char line[4096];
  size_t i = 0;
  while (std::fgets(line, sizeof line, p)) {
    std::string got(line);
    while (!got.empty() && (got.back() == '\n' || got.back() == '\r')) got.pop_back();
    ASSERT_LT(i, cases.size());
    EXPECT_EQ(cases[i].first, got) << "length " << cases[i].second.size();
    ++i;
  }
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(i, cases.size());
  std::remove(scratch.c_str());
}

}  // namespace
