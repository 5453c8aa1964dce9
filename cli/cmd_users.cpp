// orval users: the security file of a directory and its users.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "json_writer.h"
#include "output.h"
#include "report.h"
#include "secret_input.h"
#include "security_admin.h"
#include "text_table.h"

namespace cli {
namespace {

constexpr char kName[] = "users";

// The first line leaves out "orval users" because the usage text handed to PrintHelp starts after
// the command's name; the later lines have to spell it out and indent themselves.
constexpr char kUsage[] =
    "init DIR\n"
    "       orval users add DIR USER --group GROUP --level N [--full-name TEXT]\n"
    "       orval users list DIR [--json]\n"
    "       orval users remove DIR USER [--group GROUP]\n"
    "       orval users passwd DIR USER [--group GROUP]";

constexpr char kDescription[] =
    "Manages the security file DBSYSTEM.DB of a directory, which holds the users of its\n"
    "protected tables: their groups, passwords and access levels (1 is the most privileged,\n"
    "8 the least). 'init' creates the file, 'add' adds a user, 'list' shows the users,\n"
    "'remove' removes one and 'passwd' sets a user's password. Every subcommand needs the\n"
    "administrator's password: from ORVAL_ADMIN_PASSWORD, else asked at the terminal without\n"
    "echo ('init' sets it, asking twice). A new password comes from ORVAL_NEW_PASSWORD, else\n"
    "it is asked twice. No option takes a password. Passwords have 1 to 16 printable ASCII\n"
    "characters without blanks; names 1 to 8. The file protects tables against a casual look\n"
    "only (see the README, \"Protected tables\").";

// One list serves all subcommands, so Parse accepts any of these options with any of them; Main
// then refuses those that do not belong to the subcommand given. The engine options are appended
// last and are open to every subcommand.
std::vector<OptionSpec> Specs() {
  std::vector<OptionSpec> specs = {
      {"group", "GROUP", "add: the user's group; remove, passwd: which of the user's groups"},
      {"level", "N", "add: the user's access level, 1 to 8"},
      {"full-name", "TEXT", "add: the user's full name, at most 25 characters"},
      {"json", nullptr, "list: write JSON instead of a table"},
  };
  for (const OptionSpec& s : EngineOptionSpecs()) specs.push_back(s);
  return specs;
}

// For failures that come with a text and no Status. It returns the exit status so that callers can
// report and leave in one statement; Failed does the same for a Status.
int Fail(const std::string& message) {
  std::fprintf(stderr, "orval %s: %s\n", kName, message.c_str());
  return kExitFailed;
}

int Failed(const orval::Status& s) {
  ReportFailure(kName, s);
  return kExitFailed;
}

// A new password from ORVAL_NEW_PASSWORD or asked twice, checked.
bool NewPassword(const std::string& what, orval::Secret* password) {
  // On false the message has already been printed, so callers return the failure status without
  // adding another.
  std::string error;
  if (!NewSecret("ORVAL_NEW_PASSWORD", what, password, &error)) {
    Fail(error);
    return false;
  }
  // Checked here, before the password reaches the security file, so that a bad one from the
  // environment and a bad one typed in are refused alike.
  if (auto problem = PasswordProblem(*password)) {
    Fail(*problem);
    return false;
  }
  return true;
}

// Does not go through OpenSecurityAdmin as the other subcommands do, since there is no file to
// open yet. It therefore gets the password and starts the engine itself, the password first, so
// that an unusable one stops the command before the engine starts.
int Init(const Options& o, const std::string& dir) {
  orval::Secret admin;
  std::string error;
  if (!NewSecret("ORVAL_ADMIN_PASSWORD", "the administrator's password", &admin, &error)) return Fail(error);
  if (auto problem = PasswordProblem(admin)) return Fail(*problem);
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  std::unique_ptr<orval::SecurityFile> file;
  const std::string path = orval::SecurityFile::PathIn(dir);
  if (orval::Status s = orval::SecurityFile::Create(engine.get(), path, admin, true, &file); !s.ok()) return Failed(s);
  // The file is reported as created only after Close succeeded.
  if (orval::Status s = file->Close(); !s.ok()) return Failed(s);
  std::fprintf(stderr, "orval %s: created %s\n", kName, file->path().c_str());
  return kExitOk;
}

// Everything that can be judged from the command line is checked before OpenSecurityAdmin, so a
// mistyped option costs no password prompt and leaves the security file unopened.
int Add(const Options& o, const std::string& dir, const std::string& user) {
  auto group = o.Value("group");
  auto level = o.Value("level");
  if (!group || !level) return UsageError(kName, "add needs --group GROUP and --level N");
  if (auto problem = NameProblem(user, "user name")) return UsageError(kName, *problem);
  if (auto problem = NameProblem(*group, "group name")) return UsageError(kName, *problem);
  // The length test comes first and refuses both an empty value and "10"; the character test then
  // refuses "0" and "9". What is left is one digit from 1 to 8.
  if (level->size() != 1 || (*level)[0] < '1' || (*level)[0] > '8')
    return UsageError(kName, "--level takes a level from 1 to 8");
  orval::User u;
  u.name = user;
  u.group = *group;
  // Subtracting '0' turns the digit into its value: '7' becomes 7. The check above makes a larger
  // parser unnecessary.
  u.level = static_cast<uint16_t>((*level)[0] - '0');
  u.fullName = o.Value("full-name").value_or("");
  if (u.fullName.size() > orval::kMaxFullName) return UsageError(kName, "--full-name takes at most 25 characters");
  SecurityAdmin admin;
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  orval::Secret password;
  // Asked for only once the administrator has been accepted and the file is open. Returning here
  // leaves before AddUser, so no user is added without a usable password.
  if (!NewPassword("the new user's password", &password)) return kExitFailed;
  if (orval::Status s = admin.file->AddUser(u, password); !s.ok()) return Failed(s);
  if (orval::Status s = admin.file->Close(); !s.ok()) return Failed(s);
  return kExitOk;
}

int List(const Options& o, const std::string& dir) {
  SecurityAdmin admin;
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  std::vector<orval::User> users;
  if (orval::Status s = admin.file->ListUsers(&users); !s.ok()) return Failed(s);
  // The users have been copied into the vector, so the file is closed before anything is printed
  // and a failing Close leaves standard output empty.
  if (orval::Status s = admin.file->Close(); !s.ok()) return Failed(s);
  Output out(stdout);
  if (o.Has("json")) {
    JsonWriter j;
    j.BeginArray();
    for (const orval::User& u : users) {
      j.BeginObject();
      j.IntMember("number", u.number);
      j.StringMember("user", u.name);
      j.StringMember("group", u.group);
      j.IntMember("level", u.level);
      j.StringMember("fullName", u.fullName);
      j.EndObject();
    }
    j.EndArray();
    out.Put(j.text());
    return FinishOutput(kName, out);
  }
  // The same five values as the JSON form, in the same order; an empty file still prints through
  // this table.
  TextTable t({"#", "user", "group", "level", "full name"});
  for (const orval::User& u : users)
    t.AddRow({std::to_string(u.number), u.name, u.group, std::to_string(u.level), u.fullName});
  out.Put(t.Text());
  return FinishOutput(kName, out);
}

// The user of that name: in the group given, or in the only group that has one.
bool FindUser(SecurityAdmin& admin, const std::string& name, const std::optional<std::string>& group,
              orval::User* found, int* status) {
  // On false a message has been printed and *status holds the exit status to return; on true
  // *found is filled and *status is left alone.
  std::vector<orval::User> users;
  if (orval::Status s = admin.file->ListUsers(&users); !s.ok()) {
    *status = Failed(s);
    return false;
  }
  std::vector<orval::User> matches;
  // Names are compared exactly, letter case included. Without a group every user of that name
  // matches, whatever the group.
  for (const orval::User& u : users)
    if (u.name == name && (!group || u.group == *group)) matches.push_back(u);
  // Exactly one match is required, so that remove and passwd cannot act on a user the caller did
  // not single out.
  if (matches.size() == 1) {
    *found = matches[0];
    return true;
  }
  if (matches.empty()) {
    *status = Fail("there is no user " + name + (group ? " in the group " + *group : std::string()));
    return false;
  }
  std::string groups;
  // For a user ANN in SALES and STOCK this builds "SALES, STOCK", and the usage error tells the
  // caller which groups --group can choose from.
  for (const orval::User& u : matches) groups += (groups.empty() ? "" : ", ") + u.group;
  *status = UsageError(kName, "the user " + name + " is in the groups " + groups + ": give --group");
  return false;
}

int Remove(const Options& o, const std::string& dir, const std::string& user) {
  SecurityAdmin admin;
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  orval::User u;
  int status = kExitFailed;
  if (!FindUser(admin, user, o.Value("group"), &u, &status)) return status;
  // The group comes from the user found, not from the option, so the exact pair is passed on even
  // when --group was left out.
  if (orval::Status s = admin.file->RemoveUser(u.name, u.group); !s.ok()) return Failed(s);
  if (orval::Status s = admin.file->Close(); !s.ok()) return Failed(s);
  return kExitOk;
}

int Passwd(const Options& o, const std::string& dir, const std::string& user) {
  SecurityAdmin admin;
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  orval::User u;
  int status = kExitFailed;
  if (!FindUser(admin, user, o.Value("group"), &u, &status)) return status;
  orval::Secret password;
  // The prompt names the user found. FindUser runs first, so nobody types a new password twice for
  // a user who does not exist.
  if (!NewPassword("the new password of " + u.name, &password)) return kExitFailed;
  // u is the entry as ListUsers returned it, so its group, level and full name are handed back
  // unchanged with the new password.
  if (orval::Status s = admin.file->ChangeUser(u, password); !s.ok()) return Failed(s);
  if (orval::Status s = admin.file->Close(); !s.ok()) return Failed(s);
  return kExitOk;
}

// Parses once for all subcommands, then lets only() check the options and argument count before
// the subcommand's function is called.
int Main(const std::vector<std::string>& args) {
  const std::vector<OptionSpec> specs = Specs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, kUsage, kDescription, specs);
    return kExitOk;
  }
  const std::vector<std::string>& p = o.positional();
  if (p.empty()) return UsageError(kName, "give a subcommand: init, add, list, remove or passwd");
  const std::string& sub = p[0];
  // Options that the subcommand does not take are refused, and so are extra arguments, which
  // are not repeated: one may be a password typed where it does not belong.
  auto only = [&](std::initializer_list<const char*> allowed, size_t positionals) -> std::optional<int> {
    // Only the command's own options are listed, so the engine options pass untested. For "list
    // DIR --group G" the allowed set holds just json, and the call ends with "list takes no
    // --group".
    for (const char* name : {"group", "level", "full-name", "json"}) {
      bool ok = false;
      // Wrapping a in std::string compares the characters; two plain pointers would be compared by
      // address.
      for (const char* a : allowed) ok = ok || std::string(a) == name;
      if (!ok && o.Has(name)) return UsageError(kName, sub + " takes no --" + name);
    }
    if (p.size() < positionals) return UsageError(kName, sub + " needs more arguments");
    if (p.size() > positionals) return UsageError(kName, "too many arguments for " + sub);
    return std::nullopt;
  };
  if (sub == "init") {
    // Must come before p[1] is read: the count check is what guarantees that the element exists.
    if (auto bad = only({}, 2)) return *bad;
    return Init(o, p[1]);
  }
  if (sub == "add") {
    if (auto bad = only({"group", "level", "full-name"}, 3)) return *bad;
    return Add(o, p[1], p[2]);
  }
  if (sub == "list") {
    if (auto bad = only({"json"}, 2)) return *bad;
    return List(o, p[1]);
  }
  if (sub == "remove") {
    if (auto bad = only({"group"}, 3)) return *bad;
    return Remove(o, p[1], p[2]);
  }
  if (sub == "passwd") {
    if (auto bad = only({"group"}, 3)) return *bad;
    return Passwd(o, p[1], p[2]);
  }
  // The unknown word is not repeated, for the same reason that extra arguments are not.
  return UsageError(kName, "unknown subcommand: give init, add, list, remove or passwd");
}

const Command kCommand(kName, "manage the users of a directory's protected tables", Main);

}  // namespace
}  // namespace cli
