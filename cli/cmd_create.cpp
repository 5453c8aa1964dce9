// orval create: a new, empty table with its memo file and its indexes.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "input_request.h"
#include "report.h"
#include "table_login.h"
#include "table_open.h"
#include "table_spec_args.h"

namespace cli {
namespace {

// Builds a table description in memory and creates an empty table from it. With --like,
// TakeStructure opens another table through the same engine and fills the description from it; the
// field arguments and then the creation options are applied afterwards. One TableSpec passes
// through these steps in that order and goes to CreateTableArgument at the end, so an error in an
// earlier step stops the command before the table is made.
constexpr char kName[] = "create";

// The structure of the table at path, as the start of the new one's. A protected table's
// fields are enciphered: they are read after a login, as the table commands take it.
bool TakeStructure(const Options& o, orval::Engine* engine, const std::string& path, orval::TableSpec* spec) {
  bool cancelled = false;
  // The answers to driver questions and logins are set up on the engine before the open, because
  // the open is what can ask for them.
  AnswerInputRequests(kName, engine, o.Value("answer"), &cancelled);
  AnswerLogins(kName, engine, o);
  std::string dir, name;
  SplitTablePath(path, &dir, &name);
  std::unique_ptr<orval::Database> db;
  // Declared after db, so it is destroyed first and the cursor does not outlive its database.
  std::unique_ptr<orval::Cursor> cursor;
  orval::Status s = orval::Database::Open(engine, dir, &db);
  if (s.ok()) s = db->OpenTable(name, orval::OpenOptions{true, false}, &cursor);
  if (s.ok()) s = orval::DescribeTable(*cursor, spec);
  if (s.ok()) return true;
  // The code and path stay those of the failed open; only the message gains the reason.
  if (cancelled) s = orval::Status(s.code(), "the open was cancelled: " + s.message(), s.path());
  ReportFailure(kName, s);
  return false;
}

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = CreateOptionSpecs();
  specs.push_back({"like", "OTHER", "take the fields, tags, level and language driver of the table OTHER"});
  specs.push_back({"answer", "CHOICE",
                   "the choice to make when the driver asks about OTHER and standard input is no terminal",
                   OptionGroup::Table});
  for (const OptionSpec& s : LoginOptionSpecs()) specs.push_back(s);
  for (const OptionSpec& s : CreateEngineOptionSpecs()) specs.push_back(s);
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE FIELD... | TABLE --like OTHER [FIELD...]",
              "Creates an empty table (\"DBF\" is added to a name without an extension) with the fields\n"
              "given as NAME:TYPE[:WIDTH[:DECIMALS]], such as NAME:C:20, AMOUNT:N:10:2, BORN:D, ACTIVE:L\n"
              "or NOTES:M. Types: C character, N numeric, F float, D date, L logical, M memo, G OLE and\n"
              "B binary (level 5). A memo file is made when a field needs one, the production index\n"
              "(MDX) with the tags of --tag, and the NDX files of --ndx. An existing table is replaced\n"
              "only with --replace; a creation that fails leaves no file behind.",
              specs);
    return kExitOk;
  }
  if (o.positional().empty()) return UsageError(kName, "give TABLE and its fields");
  // TABLE alone is enough with --like, which supplies the fields.
  if (o.positional().size() == 1 && !o.Has("like")) return UsageError(kName, "give the fields of the table");
  std::unique_ptr<orval::Engine> engine;
  orval::TableSpec spec;
  if (!StartEngineForCreate(kName, o, &engine)) return kExitFailed;
  if (o.Has("like") && !TakeStructure(o, engine.get(), *o.Value("like"), &spec)) return kExitFailed;
  // Index 1 skips TABLE. With --like, spec.fields already holds the fields of OTHER here, so this
  // step has to follow TakeStructure.
  if (!ParseFieldArgs(o.positional(), 1, &spec.fields, &error)) return UsageError(kName, error);
  if (!ApplyCreateOptions(o, &spec, &error)) return UsageError(kName, error);
  std::unique_ptr<orval::Database> db;
  std::string path;
  if (!CreateTableArgument(kName, engine.get(), o.positional()[0], spec, &db, &path)) return kExitFailed;
  // Shows the path CreateTableArgument gave back, not the argument as typed, which may lack the
  // extension.
  std::fprintf(stderr, "orval create: created %s\n", path.c_str());
  return kExitOk;
}

const Command kCommand(kName, "create an empty table with its memo file and indexes", Main);

}  // namespace
}  // namespace cli
