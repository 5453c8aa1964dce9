// Support of the security tests: the driver state a security file and a table open need (lock
// manager, default language driver), the session's credentials, a scripted login callback, and
// security files and tables made in a scratch directory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/callbacks.h"
#include "abi/security_file.h"
#include "security/security_file.h"
#include "storage/dbf/dbf_header_image.h"
#include "test_env.h"

namespace sectest {

using Bytes = std::vector<uint8_t>;

constexpr char kAdmin[] = "Master-Key-99";

// What the login callback answers and what it saw.
struct LoginScript {
  std::vector<LoginBlock> answers;  // one per call; the last is repeated
  uint16_t answer = kCallbackAnswerFilledIn;
  int calls = 0;
};

class SecurityTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return dir_.File(name); }
  std::string SecurityPath() const { return Path(kSecurityFileName); }
  Bytes ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const Bytes& bytes) const;

  // Creates the directory's security file with kAdmin and the users given (user, group,
  // password, level), and closes it.
  struct NewUser {
    const char* user;
    const char* group;
    const char* password;
    uint16_t level;
  };
  void MakeSecurityFile(const std::vector<NewUser>& users, bool loginRequired = true);
  // Opens it in administrator mode (kAdmin) and expects success; closed at the end.
  SecurityFile* OpenAdmin();
  SecurityFile* OpenUser();
  Result Close(SecurityFile* s);

  // The session's credentials (as a login leaves them).
  void SetCredentials(const std::string& user, const std::string& group, const std::string& password);
  std::string ContextText(size_t at) const;
  // Answers login requests (kind 24) as the script says.
  void AnswerLogins(std::vector<LoginBlock> answers, uint16_t answer = kCallbackAnswerFilledIn);

  static UserRecord Record(const char* user, const char* group, const char* password = "", uint16_t level = 0);

  testenv::TempDir dir_;
  LoginScript login_;
  std::vector<SecurityFile*> open_;
};

LoginBlock LoginOf(const char* user, const char* group, const char* password);

// A protection record with its field-right arrays: every level has `right` on every field
// until changed.
struct TestProtection {
  std::vector<FieldRightItem> items[kLevelCount];
  ProtectionRecord record{};
  TestProtection(const char* group, uint16_t fields, uint16_t right = kProtectFull);
  // Levels 1..readLevel read the field, 1..writeLevel change it.
  void SetField(uint16_t field, uint16_t readLevel, uint16_t writeLevel);
  void SetLevels(uint16_t read, uint16_t modify, uint16_t insert, uint16_t remove);
};

// A table of the given fields with `records` records (record i holds the letter 'a' + i - 1 in
// every byte of its fields), written by the driver's header image code.
Bytes MakeTable(const std::vector<dbf::NewField>& fields, uint32_t records);

// NAME C(10), CITY C(12), AMOUNT N(6,0).
std::vector<dbf::NewField> PeopleFields();

}  // namespace sectest
