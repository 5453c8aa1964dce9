// What a full xBase system would ask its environment, answered with fixed values: DBF,
// DATABASE, ID, OS (the system's version) and VERSION.
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "expr/eval_context.h"
#include "expr/function_args.h"
#include "expr/function_handlers.h"

namespace {

constexpr char kVersion[] = "Vello for Windows Field Test 02/12/94";
constexpr char kVersionDetail[] = "  0.346 (09/14/94)";

// The major and minor numbers of the running system's release ("6.1.0-18" gives 6 and 1).
void SystemVersion(long* major, long* minor) {
  *major = *minor = 0;
  struct utsname name;
  if (uname(&name) != 0) return;
  char* end = nullptr;
  *major = std::strtol(name.release, &end, 10);
  if (end && *end == '.') *minor = std::strtol(end + 1, nullptr, 10);
  if (*major < 0) *major = 0;
  if (*minor < 0) *minor = 0;
}

}  // namespace

// No table name is available: a NUL and the colon that would follow it.
void FnDbf(int argCount) {
  DropOptional(argCount, 1);
  PushText("\0:", 2);
}

void FnDatabase(int) { PushText("", 0); }
void FnId(int) { PushText("", 0); }

// "DOS version 6.01"; with an argument (any value) "Windows version 6.01".
void FnOs(int argCount) {
  DropOptional(argCount, 1);
  long major = 0, minor = 0;
  SystemVersion(&major, &minor);
  char text[64];
  const int length =
      std::snprintf(text, sizeof text, "%s version %ld.%02ld", argCount == 1 ? "Windows" : "DOS", major, minor % 100);
  PushText(text, static_cast<size_t>(length));
}

// With an argument (any value) the build follows.
void FnVersion(int argCount) {
  DropOptional(argCount, 1);
  char text[sizeof kVersion + sizeof kVersionDetail];
  std::memcpy(text, kVersion, sizeof kVersion - 1);
  size_t length = sizeof kVersion - 1;
  if (argCount == 1) {
    std::memcpy(text + length, kVersionDetail, sizeof kVersionDetail - 1);
    length += sizeof kVersionDetail - 1;
  }
  PushText(text, length);
}
