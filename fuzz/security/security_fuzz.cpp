// Arbitrary bytes as a security file. Byte 0 picks how they are written: as they are (a file of
// no known password), or as a plain image that is enciphered the way the file is, with the
// administrator password "fuzz-admin" put into its header and each entry enciphered with the
// password its bytes 60..75 hold, so that the administrator's operations meet whatever counts,
// flags, levels and names the fuzzer makes. Then users log in and are looked up, and an
// administrator reads every entry, adds, changes and removes users, switches the login mode
// and closes the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/table_cipher.h"
#include "scratch_dir.h"
#include "security/security_file.h"
#include "security/security_format.h"

namespace {

constexpr char kAdmin[] = "fuzz-admin";
std::string g_path;

void PasswordKey(const uint8_t* text, size_t n, uint8_t key[8]) {
  char t[17] = {};
  std::memcpy(t, text, n < 16 ? n : 16);
  cipher::KeyFromText(t, cipher::kKeyKindPassword, 16, key);
}

// The image enciphered as the format stores it.
std::vector<uint8_t> Enciphered(const uint8_t* data, size_t size) {
  using namespace security;
  std::vector<uint8_t> b(data, data + size);
  if (b.size() < kHeaderSize) b.resize(kHeaderSize, ' ');
  // A count far past the entries sends an administrator's new user that far out, and every walk
  // then reads the gap: true to the file, but no use to spend the fuzzer's time on.
  if (b[kHeaderCount + 1] != 0) b[kHeaderCount + 1] = 0;
  uint8_t admin[8];
  cipher::KeyFromText(kAdmin, cipher::kKeyKindPassword, 16, admin);
  std::memset(b.data() + kHeaderPassword, ' ', kPasswordSize);
  std::memcpy(b.data() + kHeaderPassword, kAdmin, sizeof kAdmin - 1);
  cipher::Encipher(b.data() + kHeaderPassword, kPasswordSize, admin);
  cipher::Encipher(b.data(), kHeaderSize, admin);
  for (size_t at = kHeaderSize; at + kEntrySize <= b.size(); at += kEntrySize) {
    uint8_t own[8];
    PasswordKey(b.data() + at + kEntryPassword, kPasswordSize, own);
    cipher::Encipher(b.data() + at, kEntryUserPart, own);
    cipher::Encipher(b.data() + at + kEntryPassword, kPasswordSize, admin);
  }
  return b;
}

UserRecord Record(const char* user, const char* group, const char* password, uint16_t level) {
  UserRecord r{};
  std::strcpy(r.userName, user);
  std::strcpy(r.groupName, group);
  std::strcpy(r.password, password);
  std::strcpy(r.fullName, "fuzzed");
  r.level = level;
  return r;
}

void AsUser() {
  SecurityFile* s = nullptr;
  if (OpenSecurityFile(g_path.c_str(), nullptr, &s) != 0) return;
  uint8_t key[8];
  s->ops->Login(s, "SALES", "alice", "apple-pie", key);
  s->ops->Login(s, "m%2p&wq7", "m%2p&wq7", "m%2p&wq7", key);
  UserRecord u = Record("alice", "SALES", "apple-pie", 0);
  s->ops->GetUser(s, &u);
  uint16_t flag = 0;
  s->ops->IsLoginRequired(s, &flag);
  s->ops->Close(s);
}

void AsAdministrator() {
  SecurityFile* s = nullptr;
  if (OpenSecurityFile(g_path.c_str(), kAdmin, &s) != 0) return;
  for (uint16_t n = 1; n <= 64; ++n) {
    UserRecord u{};
    u.entryNumber = n;
    if (s->ops->GetUser(s, &u) == ErrBadPassword) break;
  }
  uint32_t n = 1;
  uint8_t key[8];
  for (int i = 0; i < 64 && NextGroupKey(s, &n, key); ++i) {
  }
  UserRecord added = Record("zed", "SALES", "zed-pw", 3);
  s->ops->PutUser(s, &added, 1);
  UserRecord changed = Record("alice", "SALES", "new-pw", 2);
  s->ops->PutUser(s, &changed, 0);
  s->ops->DeleteUser(s, &added);
  s->ops->SetLoginMode(s, 0);
  uint16_t flag = 0;
  s->ops->IsLoginRequired(s, &flag);
  s->ops->Close(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeScratchDir("fuzz_security") + "/DBSYSTEM.DB";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> file =
      data[0] & 1 ? Enciphered(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  FILE* out = std::fopen(g_path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  AsUser();
  AsAdministrator();
  AsUser();
  return 0;
}
