// The security file: creation and the administrator's password, users and their entries, the
// login, the login-mode marker, the administrator's lock and close, and files that are damaged
// or not what they claim.
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "cipher/table_cipher.h"
#include "config.h"
#include "security/login_marker.h"
#include "security/security_format.h"
#include "security_fixture.h"

namespace sectest {
namespace {

using security::kEntrySize;
using security::kHeaderSize;

class SecurityFileTest : public SecurityTest {
 protected:
  uint64_t FileSize() const { return ReadFile(kSecurityFileName).size(); }
  // Login through a file with user mode, as a table open does.
  Result UserLogin(const char* user, const char* group, const char* password, uint8_t* key = nullptr) {
    SecurityFile* s = OpenUser();
    if (!s) return ErrCannotOpen;
    uint8_t k[8] = {};
    Result r = s->ops->Login(s, group, user, password, key ? key : k);
    Close(s);
    return r;
  }
};

TEST_F(SecurityFileTest, CreationNeedsAPasswordThatTheFileCanHold) {
  SecurityFile* s = nullptr;
  EXPECT_EQ(CreateSecurityFile(SecurityPath().c_str(), nullptr, 1, &s), ErrBadPassword);
  EXPECT_EQ(CreateSecurityFile(SecurityPath().c_str(), "", 1, &s), ErrBadPassword);
  EXPECT_EQ(CreateSecurityFile(SecurityPath().c_str(), "seventeen-chars!!", 1, &s), ErrBadPassword);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(access(SecurityPath().c_str(), F_OK), 0);
  ASSERT_EQ(CreateSecurityFile(SecurityPath().c_str(), "sixteen-chars!!!", 1, &s), 0);
  ASSERT_EQ(s->ops->Close(s), 0);
  // An existing file is never replaced.
  EXPECT_NE(CreateSecurityFile(SecurityPath().c_str(), kAdmin, 1, &s), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), "sixteen-chars!!!", &s), 0);
  ASSERT_EQ(s->ops->Close(s), 0);
}

// The key of a password ignores much of it; the header keeps all sixteen bytes, and all of
// them must match.
TEST_F(SecurityFileTest, TheWholeAdministratorPasswordIsCompared) {
  MakeSecurityFile({});
  SecurityFile* s = nullptr;
  for (const char* wrong :
       {"Master-Key-9", "Master-Key-999", "Master-Key", "master-key-99", "Master Key-99", "Master-Key-9)", ""}) {
    EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), wrong, &s), ErrBadPassword) << wrong;
    EXPECT_EQ(s, nullptr);
  }
  // A wrong password leaves the lock free for the right one. The file pads it with blanks, so
  // trailing blanks are the same password.
  ASSERT_NE(OpenAdmin(), nullptr);
  Close(open_.back());
  ASSERT_EQ(OpenSecurityFile(SecurityPath().c_str(), "Master-Key-99 ", &s), 0);
  Close(s);
}

TEST_F(SecurityFileTest, TheHeaderAndEntriesAreStoredEnciphered) {
  MakeSecurityFile({{"alice", "SALES", "apple-pie", 2}});
  Bytes file = ReadFile(kSecurityFileName);
  ASSERT_GE(file.size(), kHeaderSize + kEntrySize);
  std::string text(file.begin(), file.end());
  for (const char* plain : {"Master-Key-99", "alice", "SALES", "apple-pie"})
    EXPECT_EQ(text.find(plain), std::string::npos) << plain;
  // Deciphered with the administrator's key, the header holds what the format says.
  uint8_t key[8];
  cipher::KeyFromText(kAdmin, cipher::kKeyKindPassword, 16, key);
  Bytes header(file.begin(), file.begin() + kHeaderSize);
  ASSERT_EQ(cipher::Decipher(header.data(), kHeaderSize, key), 0);
  ASSERT_EQ(cipher::Decipher(header.data() + 8, 16, key), 0);
  EXPECT_EQ(header[0], 3);
  EXPECT_EQ(header[7], 0x1A);
  EXPECT_EQ(std::string(header.begin() + 8, header.begin() + 24), "Master-Key-99   ");
  EXPECT_EQ(LoadLe16(header.data() + 24), 2);  // the marker, then alice
  EXPECT_EQ(header[26], 0);                    // made with login required
}

TEST_F(SecurityFileTest, UsersAreAddedFoundChangedAndRemoved) {
  MakeSecurityFile({});
  SecurityFile* s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  UserRecord alice = Record("alice", "SALES", "apple-pie", 3);
  ASSERT_EQ(s->ops->PutUser(s, &alice, 1), 0);
  EXPECT_EQ(s->ops->PutUser(s, &alice, 1), ErrUserExists);
  // The same name in another group is another user.
  UserRecord other = Record("alice", "HR", "other-pw", 5);
  EXPECT_EQ(s->ops->PutUser(s, &other, 1), 0);

  // By number, in administrator mode: everything, the password included. (The file had no
  // active user, so it came back as its header alone, without the marker: alice is entry 1.)
  UserRecord got{};
  got.entryNumber = 1;
  ASSERT_EQ(s->ops->GetUser(s, &got), 0);
  EXPECT_STREQ(got.userName, "alice");
  EXPECT_STREQ(got.groupName, "SALES");
  EXPECT_STREQ(got.password, "apple-pie");
  EXPECT_STREQ(got.fullName, "alice of SALES");
  EXPECT_EQ(+got.level, 3);  // a copy: the record is packed
  got = {};
  got.entryNumber = 3;
  EXPECT_EQ(s->ops->GetUser(s, &got), ErrBadPassword);

  UserRecord changed = Record("alice", "SALES", "new-secret", 1);
  ASSERT_EQ(s->ops->PutUser(s, &changed, 0), 0);
  UserRecord nobody = Record("bob", "SALES", "x", 1);
  EXPECT_EQ(s->ops->PutUser(s, &nobody, 0), ErrBadPassword);
  ASSERT_EQ(Close(s), 0);

  EXPECT_EQ(UserLogin("alice", "SALES", "apple-pie"), ErrBadPassword);
  uint8_t key[8] = {}, expected[8];
  ASSERT_EQ(UserLogin("alice", "SALES", "new-secret", key), 0);
  cipher::GroupKey("SALES", kAdmin, expected);
  EXPECT_EQ(std::memcmp(key, expected, 8), 0);
  ASSERT_EQ(UserLogin("alice", "HR", "other-pw", key), 0);
  cipher::GroupKey("HR", kAdmin, expected);
  EXPECT_EQ(std::memcmp(key, expected, 8), 0);

  s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  UserRecord names = Record("alice", "SALES");
  ASSERT_EQ(s->ops->DeleteUser(s, &names), 0);
  EXPECT_EQ(s->ops->DeleteUser(s, &names), ErrBadPassword);
  got = {};
  got.entryNumber = 1;
  EXPECT_EQ(s->ops->GetUser(s, &got), ErrRecordDeleted);
  ASSERT_EQ(Close(s), 0);
  EXPECT_EQ(UserLogin("alice", "SALES", "new-secret"), ErrRecordDeleted);
  EXPECT_EQ(UserLogin("alice", "HR", "other-pw"), 0);
}

TEST_F(SecurityFileTest, UserRecordsAreCheckedAgainstTheFieldsOfTheFile) {
  MakeSecurityFile({});
  SecurityFile* s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  for (uint16_t level : {0, 9, 200}) {
    UserRecord r = Record("carol", "SALES", "pw", level);
    EXPECT_EQ(s->ops->PutUser(s, &r, 1), ErrInvalidParameter) << level;
  }
  UserRecord r = Record("carol", "SALES", "pw", 2);
  std::memset(r.userName, 'x', sizeof r.userName);  // no NUL
  EXPECT_EQ(s->ops->PutUser(s, &r, 1), ErrInvalidParameter);
  r = Record("carol", "SALES", "pw", 2);
  std::memset(r.password, 'p', sizeof r.password);
  EXPECT_EQ(s->ops->PutUser(s, &r, 1), ErrInvalidParameter);
  r = Record("carol", "SALES", "pw", 2);
  std::memset(r.fullName, 'f', 26);
  EXPECT_EQ(s->ops->PutUser(s, &r, 1), ErrInvalidParameter);
}

TEST_F(SecurityFileTest, UserModeChecksUsersAndChangesNothing) {
  MakeSecurityFile({{"alice", "SALES", "apple-pie", 4}});
  SecurityFile* s = OpenUser();
  ASSERT_NE(s, nullptr);
  UserRecord r = Record("alice", "SALES", "apple-pie");
  r.fullName[0] = 0;
  ASSERT_EQ(s->ops->GetUser(s, &r), 0);
  EXPECT_EQ(+r.level, 4);
  EXPECT_EQ(+r.entryNumber, 2);
  EXPECT_STREQ(r.fullName, "alice of SALES");
  UserRecord wrong = Record("alice", "SALES", "apxle-pie");
  EXPECT_EQ(s->ops->GetUser(s, &wrong), ErrBadPassword);
  // In user mode only the password's key can be checked, and that key leaves out the 9th to
  // 12th characters and the high half of each: the file's own weakness.
  UserRecord alike = Record("alice", "SALES", "APPLE-PI");
  EXPECT_EQ(s->ops->GetUser(s, &alike), 0);
  UserRecord byNumber{};
  byNumber.entryNumber = 2;
  EXPECT_EQ(s->ops->GetUser(s, &byNumber), ErrBadPassword);
  UserRecord add = Record("bob", "SALES", "pw", 1);
  EXPECT_EQ(s->ops->PutUser(s, &add, 1), ErrNoTableRight);
  EXPECT_EQ(s->ops->PutUser(s, &r, 0), ErrNoTableRight);
  EXPECT_EQ(s->ops->DeleteUser(s, &r), ErrNoTableRight);
  EXPECT_EQ(s->ops->SetLoginMode(s, 0), ErrNoTableRight);
  Bytes before = ReadFile(kSecurityFileName);
  ASSERT_EQ(Close(s), 0);
  EXPECT_EQ(ReadFile(kSecurityFileName), before);
}

// A name or password longer than the file holds would match by its first characters if it were
// cut; it matches no one.
TEST_F(SecurityFileTest, LongerNamesAndPasswordsLogNoOneIn) {
  MakeSecurityFile({{"abcdefgh", "GROUP123", "0123456789abcdef", 2}});
  EXPECT_EQ(UserLogin("abcdefgh", "GROUP123", "0123456789abcdef"), 0);
  EXPECT_EQ(UserLogin("abcdefghX", "GROUP123", "0123456789abcdef"), ErrBadPassword);
  EXPECT_EQ(UserLogin("abcdefgh", "GROUP1234", "0123456789abcdef"), ErrBadPassword);
  EXPECT_EQ(UserLogin("abcdefgh", "GROUP123", "0123456789abcdefX"), ErrBadPassword);
  EXPECT_EQ(UserLogin("abcdefgh", "GROUP123", nullptr), ErrBadPassword);
}

TEST_F(SecurityFileTest, TheLoginModeMarkerRecordsWhetherALoginIsRequired) {
  for (bool required : {true, false}) {
    SecurityFile* s = nullptr;
    std::string path = Path(required ? "REQ.DB" : "FREE.DB");
    ASSERT_EQ(CreateSecurityFile(path.c_str(), kAdmin, required ? 1 : 0, &s), 0);
    uint16_t flag = 9;
    ASSERT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
    EXPECT_EQ(flag, required ? 1 : 0);
    // The marker is an entry of its own, always deleted.
    UserRecord marker{};
    marker.entryNumber = 1;
    EXPECT_EQ(s->ops->GetUser(s, &marker), ErrRecordDeleted);
    // Switching changes the marker and leaves the users readable.
    UserRecord alice = Record("alice", "SALES", "apple-pie", 2);
    ASSERT_EQ(s->ops->PutUser(s, &alice, 1), 0);
    ASSERT_EQ(s->ops->SetLoginMode(s, required ? 0 : 1), 0);
    ASSERT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
    EXPECT_EQ(flag, required ? 0 : 1);
    ASSERT_EQ(s->ops->SetLoginMode(s, required ? 0 : 1), 0);
    UserRecord got = Record("alice", "SALES", "apple-pie");
    EXPECT_EQ(s->ops->GetUser(s, &got), 0);
    ASSERT_EQ(s->ops->Close(s), 0);
  }
}

// Closing without an active user leaves the header and one byte, and the count starts over so
// that the next user is entry 1 again.
TEST_F(SecurityFileTest, AFileWithoutActiveUsersShrinksToItsHeader) {
  SecurityFile* s = nullptr;
  ASSERT_EQ(CreateSecurityFile(SecurityPath().c_str(), kAdmin, 1, &s), 0);
  EXPECT_GE(FileSize(), 100u);
  ASSERT_EQ(s->ops->Close(s), 0);
  EXPECT_EQ(FileSize(), security::kEmptyFileSize);
  s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  uint16_t flag = 9;
  ASSERT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
  EXPECT_EQ(flag, 0);
  UserRecord alice = Record("alice", "SALES", "apple-pie", 2);
  ASSERT_EQ(s->ops->PutUser(s, &alice, 1), 0);
  EXPECT_EQ(FileSize(), kHeaderSize + kEntrySize);
  ASSERT_EQ(Close(s), 0);
  EXPECT_EQ(FileSize(), kHeaderSize + kEntrySize);
  s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  UserRecord got{};
  got.entryNumber = 1;
  ASSERT_EQ(s->ops->GetUser(s, &got), 0);
  EXPECT_STREQ(got.userName, "alice");
}

TEST_F(SecurityFileTest, OneAdministratorAtATime) {
  MakeSecurityFile({{"alice", "SALES", "apple-pie", 2}});
  SecurityFile* first = OpenAdmin();
  ASSERT_NE(first, nullptr);
  SecurityFile* second = nullptr;
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), kAdmin, &second), ErrFileLocked);
  EXPECT_EQ(second, nullptr);
  // Users log in meanwhile.
  EXPECT_EQ(UserLogin("alice", "SALES", "apple-pie"), 0);
  ASSERT_EQ(Close(first), 0);
  EXPECT_NE(OpenAdmin(), nullptr);
}

TEST_F(SecurityFileTest, TheMarkerTextIsASetting) {
  std::string ini = Path("orval.ini");
  {
    std::ofstream out(ini);
    out << "[DRIVERS/VELLO/SECURITY]\nLOGIN MARKER=Zq9!xY2#\n";
  }
  ASSERT_EQ(host::LoadConfig(ini), 0);
  char marker[9];
  ASSERT_EQ(ConfiguredLoginMarker(marker), 0);
  EXPECT_STREQ(marker, "Zq9!xY2#");
  MakeSecurityFile({{"alice", "SALES", "apple-pie", 2}}, false);
  SecurityFile* s = OpenUser();
  ASSERT_NE(s, nullptr);
  uint16_t flag = 9;
  ASSERT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
  EXPECT_EQ(flag, 0);
  Close(s);
  // A file made under one text reads as one without a marker under another.
  host::ClearConfig();
  ASSERT_EQ(ConfiguredLoginMarker(marker), 0);
  EXPECT_STREQ(marker, kDefaultLoginMarker);
  s = OpenUser();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
  EXPECT_EQ(flag, 1);
  Close(s);

  for (const char* bad : {"toolong123", "has blank", "\"\""}) {
    std::ofstream out(ini, std::ios::trunc);
    out << "[DRIVERS/VELLO/SECURITY]\nLOGIN MARKER=" << bad << "\n";
    out.close();
    ASSERT_EQ(host::LoadConfig(ini), 0);
    EXPECT_EQ(ConfiguredLoginMarker(marker), ErrBadConfigValue) << bad;
    SecurityFile* refused = nullptr;
    EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), nullptr, &refused), ErrBadConfigValue) << bad;
  }
  host::ClearConfig();
}

// Files that are not what they say: every walk ends at the file's end, whatever the count
// claims, and nothing is found.
TEST_F(SecurityFileTest, DamagedFilesAreRefusedOrFindNoOne) {
  MakeSecurityFile({{"alice", "SALES", "apple-pie", 2}});
  Bytes good = ReadFile(kSecurityFileName);

  // The count claims many more entries than the file holds.
  SecurityFile* s = OpenAdmin();
  ASSERT_NE(s, nullptr);
  StoreLe16(s->header + security::kHeaderCount, 60000);
  UserRecord got{};
  got.entryNumber = 3;
  EXPECT_EQ(s->ops->GetUser(s, &got), ErrBadPassword);
  UserRecord names = Record("nobody", "SALES");
  EXPECT_EQ(s->ops->DeleteUser(s, &names), ErrBadPassword);
  uint8_t key[8];
  EXPECT_EQ(s->ops->Login(s, "SALES", "nobody", "x", key), ErrBadPassword);
  EXPECT_EQ(s->ops->Login(s, "SALES", "alice", "apple-pie", key), 0);
  StoreLe16(s->header + security::kHeaderCount, 2);
  ASSERT_EQ(Close(s), 0);

  // A short file, and one whose entry is cut off.
  WriteFile(kSecurityFileName, Bytes(10, 0x41));
  s = nullptr;
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), kAdmin, &s), ErrBadPassword);
  EXPECT_EQ(UserLogin("alice", "SALES", "apple-pie"), ErrBadPassword);
  WriteFile(kSecurityFileName, Bytes(good.begin(), good.end() - 10));
  EXPECT_EQ(UserLogin("alice", "SALES", "apple-pie"), ErrBadPassword);

  // Bytes of no security file at all.
  Bytes noise(32 + 76 * 3);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  WriteFile(kSecurityFileName, noise);
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), kAdmin, &s), ErrBadPassword);
  EXPECT_EQ(UserLogin("alice", "SALES", "apple-pie"), ErrBadPassword);
  s = OpenUser();
  ASSERT_NE(s, nullptr);
  uint16_t flag = 0;
  EXPECT_EQ(s->ops->IsLoginRequired(s, &flag), 0);
  EXPECT_EQ(flag, 1);
  Close(s);
  EXPECT_EQ(OpenSecurityFile(Path("MISSING.DB").c_str(), nullptr, &s), ErrCannotOpen);
}

}  // namespace
}  // namespace sectest
