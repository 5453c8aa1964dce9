// What the commands that manage protection share: the engine and a directory's security file
// opened with the administrator's password (from ORVAL_ADMIN_PASSWORD or the terminal).
#pragma once
#include <memory>
#include <string>

#include "options.h"
#include "orval/security.h"

namespace cli {

struct SecurityAdmin {
  std::unique_ptr<orval::Engine> engine;
  std::unique_ptr<orval::SecurityFile> file;
  ~SecurityAdmin();
};

// Starts the engine and opens the security file of the directory as its administrator; on
// failure prints the command's one-line message and returns false.
bool OpenSecurityAdmin(const char* command, const Options& options, const std::string& directory, SecurityAdmin* admin);

}  // namespace cli
