// Engine sessions: each has its own client identifier and context record. There is always a
// current session; the first one is made on first use.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "services.h"

namespace host {

// A new session with a fresh context record (zero-filled, lock-retry word -1); returns its
// client identifier, which stays unique for the life of the process.
ORVAL_HOST_EXPORT uint32_t CreateSession();
// Ends a session; when it was current, the first session made becomes current again.
ORVAL_HOST_EXPORT void DestroySession(uint32_t client);
// Makes a session current; false when there is no such session.
ORVAL_HOST_EXPORT bool SelectSession(uint32_t client);
ORVAL_HOST_EXPORT uint32_t CurrentSession();
// The current session's context record (kContextSize bytes).
ORVAL_HOST_EXPORT uint8_t* CurrentContext();

// The remembered-answers word of a session's context record (the driver keeps its answers to
// input requests there); 0 for a session that does not exist, which setting ignores.
ORVAL_HOST_EXPORT uint32_t RememberedAnswers(uint32_t client);
ORVAL_HOST_EXPORT void SetRememberedAnswers(uint32_t client, uint32_t word);

// The rest of a session's context record; each answers false for a session that does not
// exist. The lock-retry word: -1 lets memo and index locks wait without limit, another value
// below 10 makes them wait 10 s.
ORVAL_HOST_EXPORT bool SetLockRetry(uint32_t client, int16_t value);
// How long a lock request of a session that asks to wait without limit (0xFFFFFFFF) waits for a
// range another handle or program holds: kLockWaitForever (the default) without limit, 0 not
// at all, else that many milliseconds. Waits the driver gives in milliseconds stay as given.
constexpr uint32_t kLockWaitForever = 0xFFFFFFFF;
ORVAL_HOST_EXPORT bool SetLockWait(uint32_t client, uint32_t milliseconds);
// kLockWaitForever for a session that does not exist.
ORVAL_HOST_EXPORT uint32_t LockWait(uint32_t client);
ORVAL_HOST_EXPORT uint32_t CurrentLockWait();
// Group, user name and password, as a login leaves them; false (changing nothing) when a text
// does not fit its 32-byte field with its NUL.
ORVAL_HOST_EXPORT bool SetCredentials(uint32_t client, std::string_view group, std::string_view user,
                                      std::string_view password);
// The security file's path; empty means the one in the table's directory. False when it is
// longer than kMaxPath.
ORVAL_HOST_EXPORT bool SetSecurityPath(uint32_t client, const std::string& path);

// What EngineGetDefaultDatabase answers; null (the default) answers ErrNotSupported.
ORVAL_HOST_EXPORT void SetDefaultDatabase(void* database);

}  // namespace host
