// A test hook of the file services: writes to one file fail part-way, as on a full disk or a
// failing device, so that every write path can be shown to leave its files readable. Once
// `bytes` more bytes have been written to the file named fileName (its last path component,
// letter case ignored) through any handle, the write that passes that count writes only the
// bytes left of it and answers ErrWriteFailed, and every later write or size change of that file
// fails until ClearWriteFailure. EngineFileCopy is not affected.
#pragma once
#include <cstdint>
#include <string>

#include "services.h"

namespace host {

ORVAL_HOST_EXPORT void FailWritesAfter(const std::string& fileName, uint64_t bytes);
// As FailWritesAfter, but the write that passes the count ends the process with SIGKILL once
// the bytes left of the count are written, as a crash or a power cut in the middle of it would.
ORVAL_HOST_EXPORT void KillAtWriteAfter(const std::string& fileName, uint64_t bytes);
// The process ends with SIGKILL when an exchange of files (EngineFileReplace) names a file of
// this name, before the exchange.
ORVAL_HOST_EXPORT void KillBeforeExchange(const std::string& fileName);
ORVAL_HOST_EXPORT void ClearWriteFailure();
// Whether a write has failed since FailWritesAfter.
ORVAL_HOST_EXPORT bool WriteFailureHappened();

}  // namespace host
