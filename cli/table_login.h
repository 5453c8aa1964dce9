// The login the table commands give a protected table: user and group from --user and --group
// or ORVAL_USER and ORVAL_GROUP (else asked at the terminal), the password from
// --password-file, ORVAL_PASSWORD or the terminal with echo off. The driver asks for it
// (the Login callback) only when it opens a protected table.
#pragma once
#include <vector>

#include "options.h"
#include "orval/engine.h"

namespace cli {

// --user, --group and --password-file.
std::vector<OptionSpec> LoginOptionSpecs();

// Answers the engine's login requests for the command.
void AnswerLogins(const char* command, orval::Engine* engine, const Options& options);

}  // namespace cli
