#include "report.h"

#include <cstdio>

namespace cli {

void ReportFailure(const char* command, const orval::Status& status) {
  std::fprintf(stderr, "orval %s: %s\n", command, status.ToString().c_str());
}

void ReportValueFailure(const char* command, uint32_t record, const std::string& field, const orval::Status& status) {
  std::fprintf(stderr, "orval %s: record %u, field %s: %s\n", command, record, field.c_str(),
               status.ToString().c_str());
}

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "orval %s: %s (see 'orval help %s')\n", command, message.c_str(), command);
  // What was typed after the option is not repeated: it may be the password itself.
  if (message.rfind("unknown option '--password", 0) == 0)
    std::fprintf(stderr,
                 "orval %s: no option takes a password: give it in --password-file FILE or ORVAL_PASSWORD, "
                 "or at the terminal\n",
                 command);
  return kExitUsage;
}

}  // namespace cli
