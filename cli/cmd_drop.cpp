// orval drop: a table removed with its memo file and production index.
#include <cstdio>

#include "command.h"
#include "engine_start.h"
#include "report.h"
#include "table_open.h"

namespace cli {
namespace {

// Removes one table and the files that belong to it through the engine. Main splits the argument
// into a directory and a name, opens the directory as a database and lets DropTable do the
// removal, which also lists the files it took away.
constexpr char kName[] = "drop";

int Main(const std::vector<std::string>& args) {
  std::vector<OptionSpec> specs = EngineOptionSpecs();
  Options o;
  std::string error;
  if (!o.Parse(args, specs, &error)) return UsageError(kName, error);
  if (o.help()) {
    PrintHelp(stdout, kName, "[OPTIONS] TABLE",
              "Removes a table's file with its memo file and its production index (MDX), and names\n"
              "each file it removed on standard error. A table that a program has open is left alone.",
              specs);
    return kExitOk;
  }
  if (o.positional().size() != 1) return UsageError(kName, "give one TABLE");
  std::unique_ptr<orval::Engine> engine;
  if (!StartEngine(kName, o, &engine)) return kExitFailed;
  std::string dir, name;
  SplitTablePath(o.positional()[0], &dir, &name);
  std::unique_ptr<orval::Database> db;
  std::vector<std::string> removed;
  orval::Status s = orval::Database::Open(engine.get(), dir, &db);
  if (s.ok()) s = db->DropTable(name, &removed);
  // Runs before the status is looked at, so that files listed by a drop that then failed are still
  // named. The list is empty when the database did not open.
  for (const std::string& f : removed) std::fprintf(stderr, "orval drop: removed %s\n", f.c_str());
  if (!s.ok()) {
    ReportFailure(kName, s);
    return kExitFailed;
  }
  return kExitOk;
}

const Command kCommand(kName, "remove a table with its memo file and production index", Main);

}  // namespace
}  // namespace cli
