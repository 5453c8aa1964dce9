// Sessions, their context records and client identifiers, the user name and the default
// database.
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "sessions.h"
#include "settings.h"

namespace host {
namespace {

constexpr size_t kMaxUserName = 31;

// The record is a separate heap block, so its address stays the same until the session is
// destroyed. The wait time is kept beside it, not inside it.
struct Session {
  std::unique_ptr<uint8_t[]> context;
  uint32_t lockWaitMs = kLockWaitForever;
};

std::mutex g_mutex;
std::map<uint32_t, Session> g_sessions;
// 0 means no current session; identifiers start at 1, so the two can't be confused at start-up.
uint32_t g_current = 0;
uint32_t g_nextClient = 1;
void* g_defaultDatabase = nullptr;

// The caller holds g_mutex. make_unique zero-fills the record, so every field except the lock
// retry starts as 0.
uint32_t CreateLocked() {
  uint32_t client = g_nextClient++;
  Session s;
  s.context = std::make_unique<uint8_t[]>(kContextSize);
  // Memo and index locks wait without limit unless a session says otherwise.
  int16_t retry = -1;
  std::memcpy(s.context.get() + kContextLockRetry, &retry, sizeof retry);
  g_sessions.emplace(client, std::move(s));
  return client;
}

// The caller holds g_mutex. This never comes back empty-handed: with no sessions it creates one,
// and a current identifier that matches none is replaced by the lowest one in the map.
Session& CurrentLocked() {
  if (g_sessions.empty()) g_current = CreateLocked();
  if (!g_sessions.count(g_current)) g_current = g_sessions.begin()->first;
  return g_sessions[g_current];
}

}  // namespace

uint32_t CreateSession() {
  std::lock_guard lock(g_mutex);
  uint32_t client = CreateLocked();
  // Only the first session becomes current by being created; later ones need SelectSession.
  if (!g_current) g_current = client;
  return client;
}

void DestroySession(uint32_t client) {
  std::lock_guard lock(g_mutex);
  g_sessions.erase(client);
  // With sessions 1, 2 and 3 and 3 current, destroying 3 makes 1 current. After the last one goes,
  // 0 lets the next CreateSession take over.
  if (g_current == client) g_current = g_sessions.empty() ? 0 : g_sessions.begin()->first;
}

bool SelectSession(uint32_t client) {
  std::lock_guard lock(g_mutex);
  if (!g_sessions.count(client)) return false;
  g_current = client;
  return true;
}

uint32_t CurrentSession() {
  std::lock_guard lock(g_mutex);
  // Called for its side effect: it makes g_current name an existing session before it is read.
  CurrentLocked();
  return g_current;
}

// The pointer is used after the lock is released, so it holds only until DestroySession removes
// that session.
uint8_t* CurrentContext() {
  std::lock_guard lock(g_mutex);
  return CurrentLocked().context.get();
}

namespace {

// The context record of a session, with g_mutex held; null when there is no such session.
uint8_t* ContextLocked(uint32_t client) {
  auto it = g_sessions.find(client);
  return it == g_sessions.end() ? nullptr : it->second.context.get();
}

// The text must be shorter than size, which callers check first; clearing the whole field supplies
// the NUL and wipes the rest of a longer earlier text.
void PutText(uint8_t* field, size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), text.size());
}

}  // namespace

uint32_t RememberedAnswers(uint32_t client) {
  std::lock_guard lock(g_mutex);
  uint8_t* c = ContextLocked(client);
  uint32_t word = 0;
  // Fields are copied bytewise because the record is a plain byte array with no alignment promised
  // for the offset.
  if (c) std::memcpy(&word, c + kContextRememberedAnswers, sizeof word);
  return word;
}

void SetRememberedAnswers(uint32_t client, uint32_t word) {
  std::lock_guard lock(g_mutex);
  if (uint8_t* c = ContextLocked(client)) std::memcpy(c + kContextRememberedAnswers, &word, sizeof word);
}

bool SetLockRetry(uint32_t client, int16_t value) {
  std::lock_guard lock(g_mutex);
  uint8_t* c = ContextLocked(client);
  if (c) std::memcpy(c + kContextLockRetry, &value, sizeof value);
  return c != nullptr;
}

bool SetLockWait(uint32_t client, uint32_t milliseconds) {
  std::lock_guard lock(g_mutex);
  auto it = g_sessions.find(client);
  if (it == g_sessions.end()) return false;
  it->second.lockWaitMs = milliseconds;
  return true;
}

uint32_t LockWait(uint32_t client) {
  std::lock_guard lock(g_mutex);
  auto it = g_sessions.find(client);
  // An unknown session answers as a new one would, with an unlimited wait.
  return it == g_sessions.end() ? kLockWaitForever : it->second.lockWaitMs;
}

uint32_t CurrentLockWait() {
  std::lock_guard lock(g_mutex);
  return CurrentLocked().lockWaitMs;
}

bool SetCredentials(uint32_t client, std::string_view group, std::string_view user, std::string_view password) {
  // The field width is the distance between two neighbouring offsets and is applied to all three
  // texts.
  constexpr size_t kField = kContextUserName - kContextGroupName;
  // All three are checked before anything is written, so a refused call leaves the record
  // unchanged. A text as long as the field is refused, since its NUL would not fit.
  for (const std::string_view* t : {&group, &user, &password})
    if (t->size() >= kField || t->find('\0') != std::string_view::npos) return false;
  std::lock_guard lock(g_mutex);
  uint8_t* c = ContextLocked(client);
  if (!c) return false;
  PutText(c + kContextGroupName, kField, group);
  PutText(c + kContextUserName, kField, user);
  PutText(c + kContextPassword, kField, password);
  return true;
}

bool SetSecurityPath(uint32_t client, const std::string& path) {
  // The field holds kMaxPath + 1 bytes, so a path of exactly kMaxPath still fits with its NUL.
  if (path.size() > kMaxPath || path.find('\0') != std::string::npos) return false;
  std::lock_guard lock(g_mutex);
  uint8_t* c = ContextLocked(client);
  if (!c) return false;
  PutText(c + kContextSecurityPath, kMaxPath + 1, path);
  return true;
}

void SetDefaultDatabase(void* database) {
  std::lock_guard lock(g_mutex);
  g_defaultDatabase = database;
}

Result EngineGetContext(uint16_t, uint16_t, uint8_t** context) {
  if (!context) return ErrInvalidParameter;
  *context = CurrentContext();
  return 0;
}

Result EngineGetClientId(uint32_t* client) {
  if (!client) return ErrInvalidParameter;
  *client = CurrentSession();
  return 0;
}

Result EngineGetDefaultDatabase(uint16_t, uint16_t, void** database) {
  if (!database) return ErrInvalidParameter;
  std::lock_guard lock(g_mutex);
  // Without a default database the caller's output is left untouched.
  if (!g_defaultDatabase) return ErrNotSupported;
  *database = g_defaultDatabase;
  return 0;
}

// At most 31 characters and a NUL: the callers' buffers are sized for that.
Result EngineGetUserName(char* buf) {
  if (!buf) return ErrInvalidParameter;
  // A configured name wins; the account name of the effective user is looked up only when it is
  // empty.
  std::string name = UserName();
  if (name.empty()) {
    char scratch[4096];
    struct passwd pw, *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, scratch, sizeof scratch, &found) == 0 && found && found->pw_name)
      name = found->pw_name;
  }
  if (name.empty()) {
    buf[0] = 0;
    return ErrNotFound;
  }
  // A longer name is cut, not refused: 40 bytes become 31, with the NUL at buf[31], so buf needs
  // 32 bytes.
  size_t n = name.size() < kMaxUserName ? name.size() : kMaxUserName;
  std::memcpy(buf, name.data(), n);
  buf[n] = 0;
  return 0;
}

}  // namespace host
