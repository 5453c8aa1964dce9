#include "security/table_login.h"

#include <cstring>

#include "abi/callbacks.h"
#include "engine/binding.h"
#include "security/security_internal.h"

namespace {

constexpr int kAttempts = 3;
constexpr size_t kCredentialSize = kContextUserName - kContextGroupName;
static_assert(kCredentialSize == sizeof(LoginBlock::user));

uint8_t* Context() {
  uint8_t* context = nullptr;
  return EngineGetContext(0, 0, &context) == 0 ? context : nullptr;
}

char* Field(uint8_t* context, size_t at) { return reinterpret_cast<char*>(context + at); }

// The three texts, each bounded by its field; false when one is empty.
bool HasCredentials(uint8_t* context) {
  for (size_t at : {kContextGroupName, kContextUserName, kContextPassword})
    if (strnlen(Field(context, at), kCredentialSize) == 0) return false;
  return true;
}

void PutField(uint8_t* context, size_t at, const char* text) {
  size_t n = strnlen(text, kCredentialSize - 1);
  std::memset(context + at, 0, kCredentialSize);
  std::memcpy(context + at, text, n);
}

void ClearCredentials(uint8_t* context) {
  for (size_t at : {kContextGroupName, kContextUserName, kContextPassword}) cipher::Wipe(context + at, kCredentialSize);
}

// Step 1: asks the application when a text is missing. ErrLoginCancelled when it declines
// or cannot be asked (*reached tells which); false in *supplied when it left a text empty.
Result Ask(uint8_t* context, bool* supplied, bool* reached) {
  *reached = false;
  *supplied = HasCredentials(context);
  if (*supplied) return 0;
  LoginBlock block{};
  uint16_t answer = 0;
  Result r = EngineInvokeCallback(0, kCallbackFlagNoCursor, kCallbackLogin, sizeof block, &block, &answer);
  if (r == 0 && answer != kCallbackAnswerAbort) {
    block.user[sizeof block.user - 1] = block.group[sizeof block.group - 1] = 0;
    block.password[sizeof block.password - 1] = 0;
    *supplied = block.user[0] && block.group[0] && block.password[0];
    if (*supplied) {
      PutField(context, kContextGroupName, block.group);
      PutField(context, kContextUserName, block.user);
      PutField(context, kContextPassword, block.password);
    }
  }
  cipher::Wipe(&block, sizeof block);
  *reached = r == 0;
  return r != 0 || answer == kCallbackAnswerAbort ? Result{ErrLoginCancelled} : Result{0};
}

// The attempts; s is the open security file, or null to open the one at path for each.
Result Attempts(SecurityFile* s, const char* path, uint8_t key[8]) {
  uint8_t* context = Context();
  if (!context) return ErrLoginCancelled;
  Result last = ErrBadPassword;
  bool failedLogin = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool supplied = false, reached = false;
    // With no one to ask again, a refused login is the answer.
    if (Result r = Ask(context, &supplied, &reached)) return failedLogin && !reached ? last : r;
    if (!supplied) continue;
    SecurityFile* file = s;
    if (!file) {
      if (Result r = OpenSecurityFile(path, nullptr, &file)) return r;
    }
    last = file->ops->Login(file, Field(context, kContextGroupName), Field(context, kContextUserName),
                            Field(context, kContextPassword), key);
    if (!s) file->ops->Close(file);
    if (last == 0) return 0;
    failedLogin = true;
    ClearCredentials(context);
  }
  return last;
}

}  // namespace

Result SecurityPathFor(const char* tablePath, char* out) {
  uint8_t* context = Context();
  const char* configured = context ? Field(context, kContextSecurityPath) : "";
  size_t n = context ? strnlen(configured, kMaxPath + 1) : 0;
  if (n > kMaxPath) return ErrInvalidFileName;
  if (n) {
    std::memcpy(out, configured, n);
    out[n] = 0;
    return 0;
  }
  size_t dir = 0;
  for (size_t i = 0; tablePath[i]; ++i)
    if (tablePath[i] == '/' || tablePath[i] == '\\') dir = i + 1;
  if (dir + sizeof kSecurityFileName > kMaxPath + 1) return ErrInvalidFileName;
  std::memcpy(out, tablePath, dir);
  std::memcpy(out + dir, kSecurityFileName, sizeof kSecurityFileName);
  return 0;
}

Result ProtectedTableLogin(const char* tablePath, uint8_t key[8]) {
  char path[kMaxPath + 1];
  if (Result r = SecurityPathFor(tablePath, path)) return r;
  return Attempts(nullptr, path, key);
}

Result LoginWithContext(SecurityFile* s, uint8_t key[8]) { return Attempts(s, nullptr, key); }

bool ContextUser(UserRecord* user) {
  uint8_t* context = Context();
  if (!context) return false;
  *user = UserRecord{};
  // A text longer than the record's field is no one's: it stays empty, which matches no one.
  auto put = [&](char* to, size_t size, size_t at) {
    size_t n = strnlen(Field(context, at), kCredentialSize);
    if (n < size) std::memcpy(to, Field(context, at), n);
  };
  put(user->userName, sizeof user->userName, kContextUserName);
  put(user->groupName, sizeof user->groupName, kContextGroupName);
  put(user->password, sizeof user->password, kContextPassword);
  return true;
}
