/*
 * Gets passwords and names from a file, an environment variable or the terminal, and checks their
 * form. Lines from files and from the terminal both pass through ReadLine, which wipes its buffer.
 * NewSecret and ExistingSecret try the variable first and ask only when it gives nothing. None of
 * the readers applies PasswordProblem or NameProblem, so that is left to the caller.
 */
#include "secret_input.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orval/security.h"

namespace cli {
namespace {

// A line of at most 255 bytes, read into a buffer that is wiped afterwards.
bool ReadLine(FILE* in, orval::Secret* out) {
  char line[256];
  bool got = std::fgets(line, sizeof line, in) != nullptr;
  if (got) {
    // Strips LF and CRLF alike: "abc\r\n" goes from 5 bytes to 3. A blank line gives an empty
    // secret and still returns true; false means that nothing could be read.
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
    out->Assign(std::string_view(line, n));
  }
  orval::WipeBytes(line, sizeof line);
  return got;
}

bool Printable(unsigned char c) { return c > ' ' && c <= '~'; }

}  // namespace

bool ReadSecretFile(const std::string& path, orval::Secret* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    *error = "the password file " + path + " cannot be read";
    return false;
  }
  bool got = ReadLine(f, out);
  std::fclose(f);
  // A file without any bytes fails in ReadLine, one whose first line is blank gives an empty
  // secret; both count as no password.
  if (!got || out->empty()) {
    *error = "the password file " + path + " holds no password";
    return false;
  }
  return true;
}

bool ReadSecretVariable(const char* name, orval::Secret* out) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so NewSecret and ExistingSecret go on to the
  // terminal.
  if (!value || !*value) return false;
  out->Assign(value);
  return true;
}

bool CanAskAtTerminal() { return isatty(STDIN_FILENO) == 1; }

// Echo goes off before the prompt shows, so that nothing typed after the prompt is echoed, and
// without flushing what was typed ahead.
bool AskSecret(const std::string& prompt, orval::Secret* out) {
  termios saved{};
  // This fails when standard input is no terminal; the line is then read all the same, with no
  // settings to change or restore.
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  bool got = ReadLine(stdin, out);
  // Restored before the result is looked at, so echo comes back also when the input ended.
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // The user's Enter was not echoed, so the cursor is still on the prompt's line.
  std::fputs("\n", stderr);
  return got;
}

bool AskLine(const std::string& prompt, std::string* out) {
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  orval::Secret line;
  if (!ReadLine(stdin, &line)) return false;
  *out = std::string(line.view());
  return true;
}

// A value from the variable is taken without a second entry. Two blank entries at the terminal are
// equal and so succeed with an empty secret, which PasswordProblem rejects.
bool NewSecret(const char* variable, const std::string& what, orval::Secret* out, std::string* error) {
  if (ReadSecretVariable(variable, out)) return true;
  if (!CanAskAtTerminal()) {
    *error = "give " + what + " at a terminal or in " + variable;
    return false;
  }
  orval::Secret again;
  if (!AskSecret(what + ": ", out) || !AskSecret(what + " again: ", &again)) {
    *error = "no " + what + " was given";
    return false;
  }
  if (out->view() != again.view()) {
    // Without this the caller would be left holding the first entry after a failure.
    out->Clear();
    *error = "the two entries of " + what + " differ";
    return false;
  }
  return true;
}

bool ExistingSecret(const char* variable, const std::string& what, orval::Secret* out, std::string* error) {
  if (ReadSecretVariable(variable, out)) return true;
  if (!CanAskAtTerminal()) {
    *error = "give " + what + " at a terminal or in " + variable;
    return false;
  }
  if (!AskSecret(what + ": ", out)) {
    *error = "no " + what + " was given";
    return false;
  }
  return true;
}

std::optional<std::string> PasswordProblem(const orval::Secret& password) {
  if (password.empty()) return "a password cannot be empty";
  if (password.size() > orval::kMaxPassword) return "a password has at most 16 characters";
  for (char c : password.view())
    if (!Printable(static_cast<unsigned char>(c)))
      return "a password takes printable ASCII characters only, without blanks";
  return std::nullopt;
}

std::optional<std::string> NameProblem(const std::string& name, const char* what) {
  if (name.empty() || name.size() > orval::kMaxUserName) return std::string("a ") + what + " has 1 to 8 characters";
  for (char c : name)
    if (!Printable(static_cast<unsigned char>(c)))
      return std::string("a ") + what + " takes printable ASCII characters only, without blanks";
  return std::nullopt;
}

}  // namespace cli
