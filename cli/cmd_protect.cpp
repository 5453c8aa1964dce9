// orval protect: a table's protection by a group, its levels and the rights on its fields.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "orval/database.h"
#include "report.h"
#include "secret_input.h"
#include "security_admin.h"
#include "table_login.h"
#include "table_open.h"

namespace cli {
namespace {

// Builds a TableProtection from the options and has the directory's security file apply it to one
// table. Main checks the group, the levels and the wording of the field rules before it opens the
// security file, so a mistyped option costs no password prompt. Only when there are field rules is
// the table itself opened, to turn field names into positions. Protect and then Close must both
// succeed before the command reports success.
constexpr char kName[] = "protect";

// "N,N,..." of count levels, each 0..8 (0 only where zeroAllowed).
bool ParseLevels(const std::string& text, size_t count, bool zeroAllowed, std::vector<uint16_t>* out) {
  out->clear();
  size_t at = 0;
  while (out->size() < count) {
    size_t comma = text.find(',', at);
    std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // A part must be exactly one digit, so "10", " 3" and an empty part are refused. The lower
    // limit is 0 for field rules and 1 for --levels.
    if (part.size() != 1 || part[0] < (zeroAllowed ? '0' : '1') || part[0] > '8') return false;
    out->push_back(static_cast<uint16_t>(part[0] - '0'));
    // Text that runs out early leaves the loop with too few levels, which the size test below
    // refuses: "3,2" yields two where --levels needs four.
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out->size() == count && text.find(',', at) == std::string::npos;
}

// Each number is the last level, counting from 1, that holds the right, and 0 gives it to no
// level. ParseFieldRules keeps write no greater than read.
struct FieldRule {
  std::string name;
  uint16_t read, write;
};

// The rules of --field NAME=READ,WRITE; false with *error set for one that does not read.
bool ParseFieldRules(const std::vector<std::string>& given, std::vector<FieldRule>* rules, std::string* error) {
  for (const std::string& g : given) {
    size_t eq = g.find('=');
    std::vector<uint16_t> levels;
    // The order of the tests matters: the text after the equals sign is taken only once one is
    // known to be there. A rule with an empty name, such as =3,2, is refused as well.
    if (eq == std::string::npos || eq == 0 || !ParseLevels(g.substr(eq + 1), 2, true, &levels)) {
      *error = "--field takes NAME=READ,WRITE with levels 0 to 8";
      return false;
    }
    // NAME=3,5 is refused because levels 4 and 5 could change the field without reading it;
    // NAME=5,3 passes.
    if (levels[1] > levels[0]) {
      *error = "--field " + g.substr(0, eq) + ": a level that may change a field may also read it (WRITE <= READ)";
      return false;
    }
    rules->push_back({g.substr(0, eq), levels[0], levels[1]});
  }
  return true;
}

// Field rules by the table's fields, read from the table (a protected one needs a login).
bool ApplyFieldRules(const Options& o, orval::Engine* engine, const std::string& table,
                     const std::vector<FieldRule>& rules, orval::TableProtection* p) {
  // Must come before the table is opened, since a protected table asks for its login during the
  // open.
  AnswerLogins(kName, engine, o);
  // Database and cursor are locals, so both are gone when this returns and the table is no longer
  // held open here when Main calls Protect on it. The cursor, declared last, goes first.
  std::unique_ptr<orval::Database> db;
  std::unique_ptr<orval::Cursor> cursor;
  std::string dir, name;
  SplitTablePath(table, &dir, &name);
  orval::Status s = orval::Database::Open(engine, dir, &db);
  if (s.ok()) s = db->OpenTable(name, orval::OpenOptions{true, false}, &cursor);
  if (!s.ok()) {
    ReportFailure(kName, s);
    return false;
  }
  const size_t count = cursor->fields().size();
  // Every level starts with full rights on every field, so a field that no rule names stays open
  // to all. This also sizes the lists that are indexed by field number below.
  for (auto& rights : p->fieldRights) rights.assign(count, orval::FieldRight::Full);
  // Rules are applied in the order given, and each one sets all levels of its field, so the last
  // rule for a field wins.
  for (const FieldRule& r : rules) {
    const orval::Field* f = cursor->FindField(r.name);
    if (!f) {
      std::fprintf(stderr, "orval %s: the table has no field %s\n", kName, r.name.c_str());
      return false;
    }
    // Levels and field numbers count from 1 and the arrays from 0, hence the two subtractions. For
    // NAME=5,3 levels 1 to 3 get Full, 4 and 5 get ReadOnly and those above get None; NAME=0,0
    // gives None to every level.
    for (uint16_t level = 1; level <= orval::kLevels; ++level)
      p->fieldRights[level - 1][f->number - 1] = level <= r.write  ? orval::FieldRight::Full
                                                 : level <= r.read ? orval::FieldRight::ReadOnly
                                                                   : orval::FieldRight::None;
  }
  return true;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = {
      {"group", "GROUP", "the group whose users may open the table (1 to 8 characters)"},
      {"levels", "R,M,I,D",
       "the lowest levels (1 to 8) that may read, modify, insert and delete records (default 8,8,8,8: every level)"},
      {"field", "NAME=READ,WRITE",
       "the lowest levels that may read and change the field (0: none); may be repeated; other fields: every "
       "level"},
  };
  for (const OptionSpec& s : LoginOptionSpecs()) specs.push_back(s);
  for (const OptionSpec& s : EngineOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "--group GROUP [--levels R,M,I,D] [--field NAME=READ,WRITE ...] TABLE",
              "Protects a table: its records and header are enciphered with the key of the group,\n"
              "whose users then open it with a login; the levels say which users may read, modify,\n"
              "insert and delete records (a level given is every level from 1 to it), and --field\n"
              "which may see and change a field. A table protected already takes the new group,\n"
              "levels and field rights; naming its fields then needs a login (the login options).\n"
              "The security file DBSYSTEM.DB of the table's directory holds the users; the\n"
              "administrator's password comes from ORVAL_ADMIN_PASSWORD or is asked at the\n"
              "terminal. The memo file and the production index are rewritten with the table; a\n"
              "memo file that is not a level-4 DBT cannot be enciphered, and other index files of\n"
              "the table are not rewritten. The cipher hides the data from a casual look only (see\n"
              "the README, \"Protected tables\").",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  const std::string table = o.positional()[0];
  auto group = o.Value("group");
  // The group is written as an option but is required, as there is no default for it.
  if (!group) return UsageError(kName, "give the group with --group GROUP");
  if (auto problem = NameProblem(*group, "group name")) return UsageError(kName, *problem);
  orval::TableProtection p;
  p.group = *group;
  // Without --levels the four levels stay as TableProtection sets them. The order is read, modify,
  // insert, delete.
  if (auto levels = o.Value("levels")) {
    std::vector<uint16_t> l;
    if (!ParseLevels(*levels, 4, false, &l)) return UsageError(kName, "--levels takes R,M,I,D with levels 1 to 8");
    p.readLevel = l[0];
    p.modifyLevel = l[1];
    p.insertLevel = l[2];
    p.deleteLevel = l[3];
  }
  std::vector<FieldRule> rules;
  if (!ParseFieldRules(o.Values("field"), &rules, &error)) return UsageError(kName, error);

  std::string dir, name;
  SplitTablePath(table, &dir, &name);
  SecurityAdmin admin;
  if (!OpenSecurityAdmin(kName, o, dir, &admin)) return kExitFailed;
  // With no rules the field rights are left as constructed and no login to the table is asked for.
  // The engine is the one the security file was opened with.
  if (!rules.empty() && !ApplyFieldRules(o, admin.engine.get(), table, rules, &p)) return kExitFailed;
  orval::Status s = admin.file->Protect(table, p);
  // Close runs only after a successful Protect, and its own failure counts as the command's.
  if (s.ok()) s = admin.file->Close();
  if (!s.ok()) {
    ReportFailure(kName, s);
    // Adds the likely cause in plain words, after the general report, for the one code that points
    // to the memo file's format.
    if (s.Is(orval::Code::IncompatibleForm))
      std::fprintf(stderr, "orval %s: only a level-4 DBT memo file can be enciphered\n", kName);
    return kExitFailed;
  }
  std::fprintf(stderr, "orval %s: %s is protected by the group %s\n", kName, table.c_str(), p.group.c_str());
  return kExitOk;
}

const Command kCommand(kName, "protect a table: encipher it for a group, with levels and field rights", Main);

}  // namespace
}  // namespace cli
