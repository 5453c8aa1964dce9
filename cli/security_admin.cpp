/*
 * Opens a directory's security file for a command in three steps: the password is obtained first,
 * so that no engine is started without one, then the engine starts, then the file is opened
 * through it.
 */
#include "security_admin.h"

#include <cstdio>

#include "engine_start.h"
#include "report.h"
#include "secret_input.h"

namespace cli {

// The file was opened with a pointer to the engine, so it has to be released first.
SecurityAdmin::~SecurityAdmin() {
  file.reset();
  engine.reset();
}

bool OpenSecurityAdmin(const char* command, const Options& options, const std::string& directory,
                       SecurityAdmin* admin) {
  orval::Secret password;
  std::string error;
  if (!ExistingSecret("ORVAL_ADMIN_PASSWORD", "the administrator's password", &password, &error)) {
    std::fprintf(stderr, "orval %s: %s\n", command, error.c_str());
    return false;
  }
  if (!StartEngine(command, options, &admin->engine)) return false;
  orval::Status s =
      orval::SecurityFile::Open(admin->engine.get(), orval::SecurityFile::PathIn(directory), password, &admin->file);
  // On this path admin already owns the started engine, which its destructor releases.
  if (!s.ok()) {
    ReportFailure(command, s);
    return false;
  }
  return true;
}

}  // namespace cli
