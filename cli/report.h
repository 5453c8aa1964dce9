// How commands end: failures as one line on standard error, with the exit statuses every
// command uses.
#pragma once
#include <string>

#include "orval/status.h"

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the operation failed
constexpr int kExitUsage = 2;   // the command line is wrong

// "orval: ErrBadConfigValue (0x3106): a configuration value is not valid".
void ReportFailure(const orval::Status& status);
// "orval COMMAND: message" and a pointer to --help; returns kExitUsage.
int UsageError(const char* command, const std::string& message);

}  // namespace cli
