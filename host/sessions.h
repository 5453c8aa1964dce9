// Engine sessions: each has its own client identifier and context record. There is always a
// current session; the first one is made on first use.
#pragma once
#include <cstdint>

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

// What EngineGetDefaultDatabase answers; null (the default) answers ErrNotSupported.
ORVAL_HOST_EXPORT void SetDefaultDatabase(void* database);

}  // namespace host
