// Where the orval commands take passwords from: a file named by an option, an environment
// variable, or the terminal with echo off. Never the command line, which every user of the
// machine can read; nothing here prints a password.
#pragma once
#include <optional>
#include <string>

#include "orval/secret.h"

namespace cli {

// The first line of a file, without its line end; false with *error set when it cannot be
// read or is empty.
bool ReadSecretFile(const std::string& path, orval::Secret* out, std::string* error);

// The value of an environment variable; false when it is not set or empty.
bool ReadSecretVariable(const char* name, orval::Secret* out);

// Whether the commands may ask at the terminal: standard input is one.
bool CanAskAtTerminal();

// Shows the prompt on standard error and reads a line from the terminal with echo off; false
// at the end of input.
bool AskSecret(const std::string& prompt, orval::Secret* out);

// Reads a line from the terminal with echo on (a user or group name); false at the end of
// input.
bool AskLine(const std::string& prompt, std::string* out);

// A password that is being set: from the variable, else asked twice at the terminal. False
// with *error set when there is none or the two differ.
bool NewSecret(const char* variable, const std::string& what, orval::Secret* out, std::string* error);

// A password that exists: from the variable, else asked once at the terminal.
bool ExistingSecret(const char* variable, const std::string& what, orval::Secret* out, std::string* error);

// What a password being set must be: 1 to 16 characters, each printable ASCII and not a blank
// (the security file keeps only those, padded with blanks). The reason otherwise.
std::optional<std::string> PasswordProblem(const orval::Secret& password);

// What a user or group name must be: 1 to 8 printable ASCII characters, no blank.
std::optional<std::string> NameProblem(const std::string& name, const char* what);

}  // namespace cli
