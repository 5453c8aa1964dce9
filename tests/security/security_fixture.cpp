/*
 * Supplies the security tests with ready-made tables, protection records, user records and
 * security files, and resets the global driver state around each test. SetUp prepares the language
 * driver, lock manager and session, and TearDown undoes this. Security files opened through
 * OpenAdmin and OpenUser are kept in open_ until Close or TearDown closes them. Login prompts are
 * scripted: AnswerLogins fills login_ and registers AnswerLogin, which then hands out the prepared
 * blocks one call at a time.
 */
#include "security_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "callbacks.h"
#include "engine/binding.h"
#include "frame/driver_globals.h"
#include "sessions.h"
#include "settings.h"
#include "storage/lock/lock_manager.h"

namespace sectest {
namespace {

// Plays the user at a login prompt; context is the LoginScript that AnswerLogins registered. With
// no prepared blocks the caller's block stays as it came, but the call is still counted and the
// answer code still set.
Result AnswerLogin(void* context, const host::CallbackInvocation& call, uint16_t* answer) {
  auto* script = static_cast<LoginScript*>(context);
  // The size must match before anything is copied, since a whole LoginBlock is read from and
  // written to call.data.
  if (call.length != sizeof(LoginBlock)) return ErrInvalidParameter;
  LoginBlock given{};
  std::memcpy(&given, call.data, sizeof given);
  // The driver clears the block before it asks.
  EXPECT_EQ(given.user[0] | given.group[0] | given.password[0], 0);
  if (!script->answers.empty()) {
    // Past the end of the script the last block repeats: with two blocks, calls 0, 1, 2 and 3 get
    // blocks 0, 1, 1 and 1.
    size_t i = static_cast<size_t>(script->calls) < script->answers.size() ? static_cast<size_t>(script->calls)
                                                                           : script->answers.size() - 1;
    std::memcpy(call.data, &script->answers[i], sizeof(LoginBlock));
  }
  ++script->calls;
  *answer = script->answer;
  return 0;
}

}  // namespace

// The block starts zeroed and each copy stops one byte short, so a text that is too long is cut
// but still ends in a NUL.
LoginBlock LoginOf(const char* user, const char* group, const char* password) {
  LoginBlock b{};
  std::strncpy(b.user, user, sizeof b.user - 1);
  std::strncpy(b.group, group, sizeof b.group - 1);
  std::strncpy(b.password, password, sizeof b.password - 1);
  return b;
}

TestProtection::TestProtection(const char* group, uint16_t fields, uint16_t right) {
  std::strncpy(record.groupName, group, sizeof record.groupName - 1);
  SetLevels(8, 8, 8, 8);
  for (uint16_t k = 0; k < kLevelCount; ++k) {
    for (uint16_t i = 0; i < fields; ++i) items[k].push_back({static_cast<uint16_t>(i + 1), right});
    // The pointer is taken only after the level's items are all added, because a growing vector
    // may move them. Adding items later could leave the record pointing at freed memory.
    record.levels[k] = {static_cast<uint16_t>(k + 1), items[k].data()};
  }
}

// Full rights are tested first, then read-only. SetField(2, 4, 1) gives field 2 full rights at
// level 1, read-only at levels 2-4 and none at 5-8. The field number counts from 1 and must be one
// the constructor made.
void TestProtection::SetField(uint16_t field, uint16_t readLevel, uint16_t writeLevel) {
  for (uint16_t k = 1; k <= kLevelCount; ++k)
    items[k - 1][field - 1].right = k <= writeLevel ? kProtectFull : k <= readLevel ? kProtectReadOnly : kProtectNone;
}

void TestProtection::SetLevels(uint16_t read, uint16_t modify, uint16_t insert, uint16_t remove) {
  record.readLevel = read;
  record.modifyLevel = modify;
  record.insertLevel = insert;
  record.deleteLevel = remove;
}

std::vector<dbf::NewField> PeopleFields() {
  return {{"NAME", PhysCharacter, 10, 0, 0}, {"CITY", PhysCharacter, 12, 0, 0}, {"AMOUNT", PhysNumeric, 6, 0, 0}};
}

// Returns the file image of a table whose record i is filled with one letter: 'a' for record 1,
// 'z' for 26 and 'a' again for 27.
Bytes MakeTable(const std::vector<dbf::NewField>& fields, uint32_t records) {
  Bytes b(dbf::NewFileSize(static_cast<uint16_t>(fields.size())));
  EXPECT_EQ(
      dbf::BuildNewTable(fields.data(), static_cast<uint16_t>(fields.size()), 4, 0, 0, 2026, 1, 2, b.data(), b.size()),
      0);
  const uint16_t length = LoadLe16(b.data() + dbf::kRecordLength);
  // The last byte of the empty image comes off so that the records follow the header directly; an
  // end-of-file byte is appended after them.
  b.pop_back();
  for (uint32_t i = 1; i <= records; ++i) {
    Bytes r(length, static_cast<uint8_t>('a' + (i - 1) % 26));
    // The first byte of a DBF record is its deletion flag, and a blank marks the record as active.
    r[0] = ' ';
    b.insert(b.end(), r.begin(), r.end());
  }
  b.push_back(dbf::kEofByte);
  // The header was built before the records were added, so their number is stored now.
  StoreLe32(b.data() + dbf::kRecordCount, records);
  return b;
}

void SecurityTest::SetUp() {
  host::ResetSettings();
  ASSERT_EQ(EngineLdOpenDefault(&g_driver.langDriver), 0);
  host::SetSharedDriveAnswer(-1);
  ASSERT_EQ(LockManagerCreate(0, 1, 1, &g_driver.lockManager), 0);
  SetCredentials("", "", "");
  ASSERT_TRUE(host::SetSecurityPath(host::CurrentSession(), ""));
}

// Open files and cached tables go first, while the lock manager still exists. The login handler
// must be removed because it holds a pointer to login_, which ends with the fixture.
void SecurityTest::TearDown() {
  // Calls the file's own Close, since SecurityTest::Close would erase from open_ while this loop
  // walks it.
  for (SecurityFile* s : open_) s->ops->Close(s);
  open_.clear();
  host::SetCallbackHandler(kCallbackLogin, nullptr, nullptr);
  SetCredentials("", "", "");
  EngineCacheReleaseClass(kCacheClassDbf);
  g_driver.lockManager->ops->Destroy(g_driver.lockManager);
  g_driver.lockManager = nullptr;
  host::ResetSettings();
}

// A file that cannot be opened gives an empty result, not a failure.
Bytes SecurityTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void SecurityTest::WriteFile(const std::string& name, const Bytes& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

UserRecord SecurityTest::Record(const char* user, const char* group, const char* password, uint16_t level) {
  UserRecord r{};
  std::strncpy(r.userName, user, sizeof r.userName - 1);
  std::strncpy(r.groupName, group, sizeof r.groupName - 1);
  std::strncpy(r.password, password, sizeof r.password - 1);
  std::snprintf(r.fullName, sizeof r.fullName, "%s of %s", user, group);
  r.level = level;
  return r;
}

// Users become entries in the order given, after the login-mode marker, so the first is entry 2.
// With an empty list the final close drops the marker too, and loginRequired is not kept.
void SecurityTest::MakeSecurityFile(const std::vector<NewUser>& users, bool loginRequired) {
  SecurityFile* s = nullptr;
  ASSERT_EQ(CreateSecurityFile(SecurityPath().c_str(), kAdmin, loginRequired ? 1 : 0, &s), 0);
  for (const NewUser& u : users) {
    UserRecord r = Record(u.user, u.group, u.password, u.level);
    ASSERT_EQ(s->ops->PutUser(s, &r, 1), 0) << u.user;
  }
  ASSERT_EQ(s->ops->Close(s), 0);
}

// Returns null after recording a failure, so callers check the pointer before using it.
SecurityFile* SecurityTest::OpenAdmin() {
  SecurityFile* s = nullptr;
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), kAdmin, &s), 0);
  if (s) open_.push_back(s);
  return s;
}

// A null password is what selects user mode.
SecurityFile* SecurityTest::OpenUser() {
  SecurityFile* s = nullptr;
  EXPECT_EQ(OpenSecurityFile(SecurityPath().c_str(), nullptr, &s), 0);
  if (s) open_.push_back(s);
  return s;
}

// The file leaves open_ before it is closed, so TearDown does not close it a second time. One that
// was never listed, opened directly by a test, is closed all the same.
Result SecurityTest::Close(SecurityFile* s) {
  for (auto it = open_.begin(); it != open_.end(); ++it)
    if (*it == s) {
      open_.erase(it);
      break;
    }
  return s->ops->Close(s);
}

void SecurityTest::SetCredentials(const std::string& user, const std::string& group, const std::string& password) {
  // The host takes the group before the user, the reverse of this method's order; as both are
  // strings, a swap would compile unnoticed.
  ASSERT_TRUE(host::SetCredentials(host::CurrentSession(), group, user, password));
}

std::string SecurityTest::ContextText(size_t at) const {
  uint8_t* c = host::CurrentContext();
  // Reads at most 32 bytes from the offset, so a text without a NUL still ends.
  return std::string(reinterpret_cast<char*>(c + at), strnlen(reinterpret_cast<char*>(c + at), 32));
}

void SecurityTest::AnswerLogins(std::vector<LoginBlock> answers, uint16_t answer) {
  login_.answers = std::move(answers);
  login_.answer = answer;
  // Counting restarts here, so a second script in the same test begins with its first block.
  login_.calls = 0;
  host::SetCallbackHandler(kCallbackLogin, AnswerLogin, &login_);
}

}  // namespace sectest
