// How commands end: failures as one line on standard error, with the exit statuses every
// command uses.
#pragma once
#include <cstdint>
#include <string>

#include "orval/status.h"

namespace cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the operation failed
constexpr int kExitUsage = 2;   // the command line is wrong

// "orval list: /data/t.dbf: the table cannot be found (ErrTableNotFound 0x2728)".
void ReportFailure(const char* command, const orval::Status& status);
// A value that could not be read while the command went on: "orval list: record 3, field NOTE:
// /data/t.dbt: the memo file is damaged (ErrMemoCorrupt 0x2303)".
void ReportValueFailure(const char* command, uint32_t record, const std::string& field, const orval::Status& status);
// "orval COMMAND: message" and a pointer to the command's help; returns kExitUsage.
int UsageError(const char* command, const std::string& message);

}  // namespace cli
