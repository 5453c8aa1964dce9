/*
 * Registers a callback that fills in the user, group and password when the engine asks for a
 * login. User, group and the password file's name are looked up once, at registration, and kept in
 * a state the callback shares; the password itself is fetched only when a request comes. One from
 * a file or the environment is then reused, while a typed one is asked for at each request. When
 * something is missing the callback prints why and cancels.
 */
#include "table_login.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "orval/callbacks.h"
#include "secret_input.h"

namespace cli {
namespace {

struct LoginState {
  // Kept as a pointer, so the caller's string must live as long as the callback can run.
  const char* command;
  std::optional<std::string> user, group, passwordFile;
  // A password read once from a file or the environment, given again at every request.
  orval::Secret password;
  bool fixedPassword = false;
  int requests = 0;
};

// The option wins over the variable, and a variable set to an empty string counts as not set.
std::optional<std::string> Given(const Options& o, const char* option, const char* variable) {
  if (auto v = o.Value(option)) return v;
  if (const char* e = std::getenv(variable); e && *e) return std::string(e);
  return std::nullopt;
}

// The text of the request, or a reason why there is none.
bool Fill(LoginState& s, orval::Login* login, std::string* error) {
  // A typed user or group goes into login and not into the state, so a repeated request asks for
  // it again.
  const bool terminal = CanAskAtTerminal();
  if (s.user) {
    login->user = *s.user;
  } else if (!terminal || !AskLine("user: ", &login->user)) {
    *error = "give the user with --user or ORVAL_USER";
    return false;
  }
  if (s.group) {
    login->group = *s.group;
  } else if (!terminal || !AskLine("group: ", &login->group)) {
    *error = "give the group with --group or ORVAL_GROUP";
    return false;
  }
  // The password's sources are tried in order: file, variable, terminal. A file that cannot be
  // read ends the request with its error; the variable is not tried in its place.
  if (!s.fixedPassword && s.passwordFile) {
    if (!ReadSecretFile(*s.passwordFile, &s.password, error)) return false;
    s.fixedPassword = true;
  }
  if (!s.fixedPassword && ReadSecretVariable("ORVAL_PASSWORD", &s.password)) s.fixedPassword = true;
  if (!s.fixedPassword) {
    if (!terminal || !AskSecret("password: ", &s.password)) {
      *error = "give the password with --password-file FILE or ORVAL_PASSWORD, or at a terminal";
      return false;
    }
  }
  login->password = std::string(s.password.view());
  // A typed password is dropped once copied, so that the next request asks again and a mistyped
  // one can be corrected.
  if (!s.fixedPassword) s.password.Clear();
  return true;
}

}  // namespace

std::vector<OptionSpec> LoginOptionSpecs() {
  return {
      {"user", "NAME", "the user who logs in to a protected table (default: $ORVAL_USER, else asked)",
       OptionGroup::Table},
      {"group", "NAME", "the user's group (default: $ORVAL_GROUP, else asked)", OptionGroup::Table},
      {"password-file", "FILE",
       "a file whose first line is the user's password (else $ORVAL_PASSWORD, else asked without echo)",
       OptionGroup::Table},
  };
}

void AnswerLogins(const char* command, orval::Engine* engine, const Options& options) {
  // Shared ownership lets the state outlive this function for as long as the callback holds it.
  auto state = std::make_shared<LoginState>();
  state->command = command;
  state->user = Given(options, "user", "ORVAL_USER");
  state->group = Given(options, "group", "ORVAL_GROUP");
  state->passwordFile = options.Value("password-file");
  engine->SetCallback(orval::CallbackKind::Login, [state](orval::CallbackCall& call) -> uint16_t {
    LoginState& s = *state;
    // Asked again: the last login was refused. Only a person at the terminal may answer
    // differently; a file or a variable gives the same, which the driver refuses again.
    if (s.requests++ > 0 && !s.fixedPassword && CanAskAtTerminal())
      std::fprintf(stderr, "orval %s: the login was refused\n", s.command);
    orval::Login login;
    std::string error;
    bool filled = Fill(s, &login, &error);
    bool written = filled && login.Write(call.data);
    // The wipe comes before the outcome is looked at, so the two cancelling returns and the
    // successful one all pass through it.
    orval::WipeBytes(login.password.data(), login.password.size());
    if (!filled) {
      std::fprintf(stderr, "orval %s: the table is protected: %s\n", s.command, error.c_str());
      return orval::kAnswerCancel;
    }
    if (!written) {
      std::fprintf(stderr, "orval %s: a user name, group or password is longer than 31 characters\n", s.command);
      return orval::kAnswerCancel;
    }
    return orval::kAnswerFilledIn;
  });
}

}  // namespace cli
