#include "report.h"

#include <cstdio>

namespace cli {

void ReportFailure(const orval::Status& status) { std::fprintf(stderr, "orval: %s\n", status.ToString().c_str()); }

int UsageError(const char* command, const std::string& message) {
  std::fprintf(stderr, "orval %s: %s (see 'orval %s --help')\n", command, message.c_str(), command);
  return kExitUsage;
}

}  // namespace cli
