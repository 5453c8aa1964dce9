#include "report.h"

#include <cstdio>
#include <string>

namespace cli {
namespace {

// A message quotes values as they were given: a zero byte would cut it short, and a line break
// or another control character would split or garble the one line a failure is.
std::string OneLine(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string line;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      line += "\\x";
      line += kHex[b >> 4];
      line += kHex[b & 15];
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

void ReportFailure(const char* command, const orval::Status& status) {
  std::fprintf(stderr, "orval %s: %s\n", command, OneLine(status.ToString()).c_str());
}

void ReportValueFailure(const char* command, uint32_t record, const std::string& field, const orval::Status& status) {
  std::fprintf(stderr, "orval %s: record %u, field %s: %s\n", command, record, OneLine(field).c_str(),
               OneLine(status.ToString()).c_str());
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
